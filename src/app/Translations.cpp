#include "app/Translations.h"

#include "base/Diagnostics.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {
std::unique_ptr<QTranslator> g_app;
std::unique_ptr<QTranslator> g_qt;

void uninstall(std::unique_ptr<QTranslator>& translator)
{
    if (translator)
        QCoreApplication::removeTranslator(translator.get());
    translator.reset();
}
} // namespace

QString installTranslations(const QLocale& locale)
{
    uninstall(g_app);
    uninstall(g_qt);
    QLocale::setDefault(locale);

    QString language;
    auto app = std::make_unique<QTranslator>();
    for (const QString& uiLanguage : locale.uiLanguages()) {
        // "de-DE" then "de": the catalogues are named by language alone, as Qt's are.
        const QString name = QLocale(uiLanguage).name().section(QLatin1Char('_'), 0, 0);
        if (name == QLatin1String("en") || name == QLatin1String("C"))
            break;
        if (app->load(QStringLiteral(":/translations/pellora_") + name)) {
            language = name;
            break;
        }
    }
    if (language.isEmpty()) {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        return language;
    }
    QCoreApplication::installTranslator(app.get());
    g_app = std::move(app);

    auto qt = std::make_unique<QTranslator>();
    if (qt->load(QStringLiteral("qtbase_") + language,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt.get());
        g_qt = std::move(qt);
    } else {
        qCInfo(lcApp).noquote() << QStringLiteral("No Qt translations for %1 in %2; Qt's own "
                                                  "dialogs stay in English")
                                       .arg(language,
                                            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    // Set, not left to Qt's guess from its own catalogue, which may be missing.
    QGuiApplication::setLayoutDirection(QLocale(language).textDirection());
    return language;
}
