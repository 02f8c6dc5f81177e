#pragma once

#include <QString>

namespace qxgpx {

// The Ming-style family the window's texts are set in.
inline const QString kMingFamily = QStringLiteral("新細明體");

// Makes kMingFamily fall back to installed fonts where it is missing, as it is outside
// Windows: a Times-like serif for Latin letters and a Ming-style Traditional Chinese font.
void installMingFontFallback();

// Makes Taiwan's Traditional Chinese the default locale and loads Qt's own texts in it, so
// that the dialogs and their buttons speak the window's language whatever the desktop's.
// Returns false when Qt's translations are not installed.
bool useTraditionalChinese();

}  // namespace qxgpx
