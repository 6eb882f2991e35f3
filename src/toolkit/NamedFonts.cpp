#include "toolkit/NamedFonts.h"

#include "base/Diagnostics.h"

#include <QFontDatabase>

namespace {
struct Face {
    const char* name;
    const char* file;
    QFont::Weight weight;
};
constexpr Face kFaces[] = {
    {"Poppins-Regular", ":/fonts/Poppins_400Regular.ttf", QFont::Normal},
    {"Poppins-ExtraLight", ":/fonts/Poppins_200ExtraLight.ttf", QFont::ExtraLight},
    {"Poppins-SemiBold", ":/fonts/Poppins_600SemiBold.ttf", QFont::DemiBold},
    {"Poppins-Medium", ":/fonts/Poppins_500Medium.ttf", QFont::Medium},
};
} // namespace

void NamedFonts::registerAll()
{
    for (const Face& face : kFaces) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(face.file)) < 0)
            qCWarning(lcApp) << "Could not load font" << face.file;
    }
}

QFont NamedFonts::font(const QString& name, qreal pointSize)
{
    for (const Face& face : kFaces) {
        if (name == QLatin1String(face.name)) {
            QFont f(QStringLiteral("Poppins"));
            f.setWeight(face.weight);
            f.setPixelSize(qMax(1, qRound(pointSize)));
            return f;
        }
    }
    QFont f;
    f.setPixelSize(qMax(1, qRound(pointSize)));
    return f;
}
