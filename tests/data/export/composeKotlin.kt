import androidx.compose.ui.graphics.Color

// Brand Kit
val Primary = Color(0xFF89BCFF)
val BrandKit500 = Color(0xFFFF8900)
val Color00ff00 = Color(0x8000FF00)
val Glow = Color(0xFFFF00BC)
val Blue100 = Color(0xFFE1F0FF)
val Blue500 = Color(0x404789FF)
val BlueDeep900 = Color(0xFF000063)
val GreyScaleBcbcbc = Color(0xFFBCBCBC)
val GreyScalePrimary = Color(0xFF000000)
