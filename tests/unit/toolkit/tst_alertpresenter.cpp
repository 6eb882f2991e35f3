#include "AlertPresenter.h"

#include <QSignalSpy>
#include <QTest>

class TestAlertPresenter : public QObject {
    Q_OBJECT
private slots:
    void recordsAndReportsOpenWhilePresenting()
    {
        RecordingAlertPresenter presenter;
        AlertPresenter::install(&presenter);
        bool openDuring = false;
        presenter.onPresent = [&](const Alert&) { openDuring = presenter.isAlertOpen(); };
        QSignalSpy closed(&presenter, &AlertPresenter::alertClosed);

        AlertPresenter::current().show({QStringLiteral("Failure"), QStringLiteral("why"),
                                        Alert::Style::Warning});

        QCOMPARE(presenter.alerts.size(), size_t(1));
        QCOMPARE(presenter.alerts[0].message, QStringLiteral("Failure"));
        QVERIFY(openDuring);
        QVERIFY(!presenter.isAlertOpen());
        QCOMPARE(closed.count(), 1);
        AlertPresenter::install(nullptr);
    }
};

QTEST_MAIN(TestAlertPresenter)
#include "tst_alertpresenter.moc"
