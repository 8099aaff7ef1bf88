#pragma once

// Long names of three kinds (Latin, Chinese, emoji sequences), numbered, as
// the benchmarks of long names give palettes and swatches.

#include <QString>

namespace tessik::bench {

inline QString longName(int n) {
    switch (n % 3) {
    case 0:
        return QStringLiteral(
                   "Brand colour guidebook for the spring catalogue and the print shop, edition %1, "
                   "with every tint and shade the studio approved")
            .arg(n);
    case 1:
        return QString::fromUtf8(
                   "春季目录与印刷店的品牌色彩指南第%1版，包含工作室批准的所有色调与阴影以及它们的用途说明")
            .arg(n);
    default:
        return QString::fromUtf8(
                   "👨‍👩‍👧‍👦 Family palette 🏳️‍🌈 for the spring catalogue "
                   "👩🏽‍💻 %1 🧑‍🤝‍🧑 and the print "
                   "shop 👨🏿‍🎨 with every tint")
            .arg(n);
    }
}

} // namespace tessik::bench
