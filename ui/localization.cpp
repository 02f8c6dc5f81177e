#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace qxgpx {

void installMingFontFallback() {
    if (QFontDatabase::hasFamily(kMingFamily)) return;
    // The Ming-style fonts of Linux set Latin letters at a fixed half width, too wide for the
    // window's labels; a Times-like serif, as the Latin of the Windows font is, comes first,
    // and the characters it lacks come from the Ming font after it.
    QFont::insertSubstitutions(kMingFamily,
                               {QStringLiteral("PMingLiU"), QStringLiteral("Liberation Serif"),
                                QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL New Sung"),
                                QStringLiteral("Noto Serif CJK TC")});
}

}  // namespace qxgpx
