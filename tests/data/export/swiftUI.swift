import SwiftUI

// Brand Kit
extension Color {
    static let primary = Color(red: 0.537, green: 0.735, blue: 1.0)
    static let brandKit500 = Color(red: 1.0, green: 0.537, blue: 0.0)
    static let color00ff00 = Color(red: 0.0, green: 1.0, blue: 0.0).opacity(0.5)
    static let glow = Color(red: 1.0, green: 0.0, blue: 0.735)
    static let blue100 = Color(red: 0.881, green: 0.943, blue: 1.0)
    static let blue500 = Color(red: 0.277, green: 0.537, blue: 1.0).opacity(0.25)
    static let blueDeep900 = Color(red: 0.0, green: 0.0, blue: 0.389)
    static let greyScaleBcbcbc = Color(red: 0.735, green: 0.735, blue: 0.735)
    static let greyScalePrimary = Color(red: 0.0, green: 0.0, blue: 0.0)
}
