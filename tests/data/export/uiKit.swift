import UIKit

// Brand Kit
extension UIColor {
    static let primary = UIColor(red: 0.537, green: 0.735, blue: 1.0, alpha: 1.0)
    static let brandKit500 = UIColor(red: 1.0, green: 0.537, blue: 0.0, alpha: 1.0)
    static let color00ff00 = UIColor(red: 0.0, green: 1.0, blue: 0.0, alpha: 0.5)
    static let glow = UIColor(red: 1.0, green: 0.0, blue: 0.735, alpha: 1.0)
    static let blue100 = UIColor(red: 0.881, green: 0.943, blue: 1.0, alpha: 1.0)
    static let blue500 = UIColor(red: 0.277, green: 0.537, blue: 1.0, alpha: 0.25)
    static let blueDeep900 = UIColor(red: 0.0, green: 0.0, blue: 0.389, alpha: 1.0)
    static let greyScaleBcbcbc = UIColor(red: 0.735, green: 0.735, blue: 0.735, alpha: 1.0)
    static let greyScalePrimary = UIColor(red: 0.0, green: 0.0, blue: 0.0, alpha: 1.0)
}
