/*
 * Checks notices, boxes that hand their answer to a callback while the caller goes on. The
 * table-driven test shows a real box on a window, clicks one of its buttons and waits for the
 * answer and for the end of the box. The second test puts an interceptor in place of the box and
 * clears it before returning, since it is state that later calls would share.
 */
#include "Version.h"
#include "platform/Notice.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <optional>

using platform::NoticeKind;

class TestNotice : public QObject {
    Q_OBJECT

private slots:
    void answerComesWhenTheBoxIsAnswered_data();
    void answerComesWhenTheBoxIsAnswered();
    void interceptorAnswersAtOnce();
};

void TestNotice::answerComesWhenTheBoxIsAnswered_data()
{
    QTest::addColumn<NoticeKind>("kind");
    QTest::addColumn<int>("click");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("icon");
    // Each row pairs the button to click with the answer and icon it must lead to. The question
    // needs two rows, as it alone has a button that answers false.
    QTest::newRow("question, yes") << NoticeKind::Question << int(QMessageBox::Yes) << true
                                   << int(QMessageBox::Question);
    QTest::newRow("question, no") << NoticeKind::Question << int(QMessageBox::No) << false
                                  << int(QMessageBox::Question);
    QTest::newRow("information") << NoticeKind::Information << int(QMessageBox::Ok) << true
                                 << int(QMessageBox::Information);
    QTest::newRow("warning") << NoticeKind::Warning << int(QMessageBox::Ok) << true << int(QMessageBox::Warning);
}

// The box is modal to its window only and does not block: the call returns before it is answered.
void TestNotice::answerComesWhenTheBoxIsAnswered()
{
    QFETCH(NoticeKind, kind);
    QFETCH(int, click);
    QFETCH(bool, answer);
    QFETCH(int, icon);
    QWidget window;
    window.show();
    // Empty until the callback runs, so a No can be told from no answer at all.
    std::optional<bool> answered;
    platform::ShowNotice(&window, kind, QStringLiteral("Записать?"), [&](bool yes) { answered = yes; });
    // No events have been processed since the call, so an answer here would mean the call had
    // waited for one or made one up.
    QVERIFY(!answered);
    auto* box = window.findChild<QMessageBox*>();
    QVERIFY(box);
    // Becomes null once the box is deleted, which must happen after the answer while the window
    // still exists.
    QPointer<QMessageBox> guard = box;
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->text(), QStringLiteral("Записать?"));
    QCOMPARE(box->windowTitle(), QString::fromUtf8(kAppName));
    QCOMPARE(int(box->icon()), icon);
    // No is the default button, so Enter alone does not accept a question.
    if (kind == NoticeKind::Question)
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
    QVERIFY(box->button(QMessageBox::StandardButton(click)));
    QTest::mouseClick(box->button(QMessageBox::StandardButton(click)), Qt::LeftButton);
    QTRY_VERIFY(answered.has_value());
    QCOMPARE(*answered, answer);
    QTRY_VERIFY(guard.isNull());
}

void TestNotice::interceptorAnswersAtOnce()
{
    QList<std::pair<NoticeKind, QString>> seen;
    // Records what would have been shown and answers false, which the callback of the question
    // must receive.
    platform::SetNoticeInterceptor([&](NoticeKind kind, const QString& text) {
        seen.append({ kind, text });
        return false;
    });
    std::optional<bool> answered;
    platform::ShowNotice(nullptr, NoticeKind::Question, QStringLiteral("a"), [&](bool yes) { answered = yes; });
    // No callback is given here: the interceptor must see the message all the same.
    platform::ShowNotice(nullptr, NoticeKind::Information, QStringLiteral("b"));
    // The lambda refers to the local list, so it has to be removed before that list goes.
    platform::SetNoticeInterceptor({});
    QCOMPARE(answered, std::optional<bool>(false));
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).first, NoticeKind::Question);
    QCOMPARE(seen.at(1).second, QStringLiteral("b"));
}

// Builds the application object and runs the test slots; the moc file follows because the class
// with Q_OBJECT is defined here.
QTEST_MAIN(TestNotice)
#include "TestNotice.moc"
