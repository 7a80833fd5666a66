/*
 * Checks message boxes that report their answer through a callback instead of a return value. One
 * test, run once for each data row, opens a real box on a window, clicks a button and follows the
 * box until it is destroyed. The other installs an interceptor, which answers in place of a box,
 * and has to take it out again before the test ends.
 */
#include "Version.h"
#include "platform/MessageBox.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <optional>

using platform::MessageKind;

class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    void answerComesWhenTheBoxIsAnswered_data();
    void answerComesWhenTheBoxIsAnswered();
    void interceptorAnswersAtOnce();
};

void TestMessageBox::answerComesWhenTheBoxIsAnswered_data()
{
    QTest::addColumn<MessageKind>("kind");
    QTest::addColumn<int>("click");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("icon");
    // The click column names the button to press and the answer column what the callback must then
    // get: only No gives false, and a box with OK alone gives true.
    QTest::newRow("question, yes") << MessageKind::Question << int(QMessageBox::Yes) << true
                                   << int(QMessageBox::Question);
    QTest::newRow("question, no") << MessageKind::Question << int(QMessageBox::No) << false
                                  << int(QMessageBox::Question);
    QTest::newRow("information") << MessageKind::Information << int(QMessageBox::Ok) << true
                                 << int(QMessageBox::Information);
    QTest::newRow("warning") << MessageKind::Warning << int(QMessageBox::Ok) << true << int(QMessageBox::Warning);
}

// The box is modal to its window only and does not block: the call returns before it is answered.
void TestMessageBox::answerComesWhenTheBoxIsAnswered()
{
    QFETCH(MessageKind, kind);
    QFETCH(int, click);
    QFETCH(bool, answer);
    QFETCH(int, icon);
    QWidget window;
    window.show();
    // Stays without a value until the callback runs, which keeps "not answered yet" apart from the
    // answer No.
    std::optional<bool> answered;
    platform::ShowMessageBox(&window, kind, QStringLiteral("Записать?"), [&](bool yes) { answered = yes; });
    QVERIFY(!answered);
    auto* box = window.findChild<QMessageBox*>();
    QVERIFY(box);
    // Turns null when the box is deleted. The window is still alive at the last check, so the box
    // must go by itself once answered and not along with its parent.
    QPointer<QMessageBox> guard = box;
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QCOMPARE(box->text(), QStringLiteral("Записать?"));
    QCOMPARE(box->windowTitle(), QString::fromUtf8(kAppName));
    QCOMPARE(int(box->icon()), icon);
    // Enter on a question must not count as consent.
    if (kind == MessageKind::Question)
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
    QVERIFY(box->button(QMessageBox::StandardButton(click)));
    QTest::mouseClick(box->button(QMessageBox::StandardButton(click)), Qt::LeftButton);
    QTRY_VERIFY(answered.has_value());
    QCOMPARE(*answered, answer);
    QTRY_VERIFY(guard.isNull());
}

void TestMessageBox::interceptorAnswersAtOnce()
{
    QList<std::pair<MessageKind, QString>> seen;
    // Returns false for each message, so a callback that gets false got it from here.
    platform::SetMessageBoxInterceptor([&](MessageKind kind, const QString& text) {
        seen.append({ kind, text });
        return false;
    });
    std::optional<bool> answered;
    platform::ShowMessageBox(nullptr, MessageKind::Question, QStringLiteral("a"), [&](bool yes) { answered = yes; });
    platform::ShowMessageBox(nullptr, MessageKind::Information, QStringLiteral("b"));
    // The plain OK box goes the same way, and its continuation runs whatever the answer.
    int finished = 0;
    platform::MessageBoxOk(nullptr, QStringLiteral("c"), [&finished] { ++finished; });
    // The interceptor holds a reference to the local list, so it must not outlive this function.
    platform::SetMessageBoxInterceptor({});
    // Read without pumping events: the callback has already run inside the call.
    QCOMPARE(answered, std::optional<bool>(false));
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(0).first, MessageKind::Question);
    QCOMPARE(seen.at(1).second, QStringLiteral("b"));
    QCOMPARE(seen.at(2), (std::pair { MessageKind::Plain, QStringLiteral("c") }));
    QCOMPARE(finished, 1);
}

// Supplies main with an application object and runs the slots. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMessageBox)
#include "TestMessageBox.moc"
