#pragma once

#include <QString>

namespace qxgpx {

// The Ming-style family the window's texts are set in.
inline const QString kMingFamily = QStringLiteral("新細明體");

// Makes kMingFamily fall back to installed fonts where it is missing, as it is outside
// Windows: a Times-like serif for Latin letters and a Ming-style Traditional Chinese font.
void installMingFontFallback();

}  // namespace qxgpx
