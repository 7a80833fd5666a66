#include "app/LostChangesNotice.h"
#include "platform/MessageBox.h"
#include "resource.h"
#include "settings/Language.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <functional>
#include <thread>
#include <vector>

// The message that names the changes the word file did not keep, and the notice that shows it one
// at a time.
namespace {

ChangeName Answer(const char* word)
{
    return { ChangeName::Kind::Answer, QString::fromUtf8(word) };
}
ChangeName NewWord(const char* word)
{
    return { ChangeName::Kind::NewWord, QString::fromUtf8(word) };
}
ChangeName Edit(const char* text)
{
    return { ChangeName::Kind::WordEdit, QString::fromUtf8(text) };
}

LostChanges Busy(std::vector<ChangeName> changes)
{
    return { LostChanges::Why::Busy, QString(), std::move(changes) };
}
LostChanges Refused(const char* error, std::vector<ChangeName> changes)
{
    return { LostChanges::Why::Refused, QString::fromUtf8(error), std::move(changes) };
}
LostChanges Ending(std::vector<ChangeName> changes)
{
    return { LostChanges::Why::Ending, QString(), std::move(changes) };
}

} // namespace

Q_DECLARE_METATYPE(std::vector<LostChanges>)

class TestLostChanges : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void textNamesEachChange_data();
    void textNamesEachChange();
    void oneMessageAtATime();
    void theMessageIsAPlainBoxAboveTheWindows();

private:
    CTextTable m_marked;
    struct Box {
        QString text;
        std::function<void(bool)> answer;
    };
    QList<Box> m_boxes;
};

void TestLostChanges::init()
{
    // Each entry marked, so that the test sees which was taken and what went in.
    for (int i = 0; i < CTextTable::kSize; ++i)
        m_marked.m_strTexts[static_cast<size_t>(i)] = QStringLiteral("[%1:").arg(i) + QStringLiteral("%1|%2]");
    // The names of the kinds of change, one a line.
    QStringList names;
    for (int kind = 0; kind < 5; ++kind)
        names << QStringLiteral("[143.%1:").arg(kind) + QStringLiteral("%1|%2]");
    m_marked.m_strTexts[UiText::LostChangeNames] = names.join(u'\n');
    // The changes of word lists have names of their own.
    QStringList listNames;
    for (int kind = 0; kind < 4; ++kind)
        listNames << QStringLiteral("[117.%1:").arg(kind) + QStringLiteral("%1|%2]");
    m_marked.m_strTexts[UiText::ListChangeNames] = listNames.join(u'\n');
    m_boxes.clear();
    platform::SetMessageBoxAnswerer(
        [this](platform::MessageKind kind, const QString& text, std::function<void(bool)> answer) {
            QCOMPARE(kind, platform::MessageKind::Plain);
            m_boxes.append({ text, std::move(answer) });
        });
}

void TestLostChanges::cleanup()
{
    platform::SetMessageBoxAnswerer({});
}

void TestLostChanges::textNamesEachChange_data()
{
    QTest::addColumn<std::vector<LostChanges>>("lost");
    QTest::addColumn<QString>("text");

    QTest::newRow("an answer kept out") << std::vector { Busy({ Answer("cat") }) }
                                        << QStringLiteral("[141:[143.0:cat|%2]|%2]");
    QTest::newRow("each kind, one a line, in their order")
        << std::vector { Busy({ NewWord("dog"), Edit("пёс"), Answer("cat") }) }
        << QStringLiteral("[141:[143.1:dog|%2]\n[143.2:пёс|%2]\n[143.0:cat|%2]|%2]");
    QTest::newRow("a deletion and a reset, by count")
        << std::vector { Busy({ { ChangeName::Kind::Deletion, QStringLiteral("12") },
               { ChangeName::Kind::ScoreReset, QStringLiteral("3") } }) }
        << QStringLiteral("[141:[143.3:12|%2]\n[143.4:3|%2]|%2]");
    QTest::newRow("changes of lists, from their own entry")
        << std::vector { Busy({ { ChangeName::Kind::ListMade, QStringLiteral("Tiere") },
               { ChangeName::Kind::ListRenamed, QStringLiteral("Zoo") },
               { ChangeName::Kind::ListDeleted, QStringLiteral("Deutsch") },
               { ChangeName::Kind::WordsMoved, QStringLiteral("100000") }, NewWord("dog") }) }
        << QStringLiteral("[141:[117.0:Tiere|%2]\n[117.1:Zoo|%2]\n[117.2:Deutsch|%2]\n[117.3:100000|%2]\n"
                          "[143.1:dog|%2]|%2]");
    QTest::newRow("refused, with the file's words")
        << std::vector { Refused("disk full", { NewWord("dog") }) } << QStringLiteral("[142:[143.1:dog|%2]|disk full]");
    // Reports of one reason come together; an answer refused in two parts is one change.
    QTest::newRow("sections by reason") << std::vector {
        Busy({ Answer("cat") }), Refused("read-only", { Answer("dog") }), Busy({ NewWord("cow") }),
        Refused("read-only", { Answer("dog") })
    } << QStringLiteral("[141:[143.0:cat|%2]\n[143.1:cow|%2]|%2]\n\n[142:[143.0:dog|%2]|read-only]");
    std::vector<ChangeName> many;
    QString named;
    for (int i = 1; i <= 22; ++i) {
        many.push_back({ ChangeName::Kind::NewWord, QStringLiteral("w%1").arg(i) });
        if (i <= 20)
            named += QStringLiteral("[143.1:w%1|%2]\n").arg(i);
    }
    QTest::newRow("twenty named, the rest counted")
        << std::vector { Busy(many) } << QStringLiteral("[141:") + named + QStringLiteral("[69:2|%2]|%2]");
    // Lost at the end of the run: nobody is there to read it.
    QTest::newRow("the end says nothing") << std::vector { Ending({ Answer("cat") }) } << QString();
}

void TestLostChanges::textNamesEachChange()
{
    QFETCH(std::vector<LostChanges>, lost);
    QFETCH(QString, text);
    QCOMPARE(LostChangesText(lost, m_marked), text);
}

// A report shows a message; what comes while it is open, from any thread, waits and shows together
// in the next one once it is answered. Changes lost at the end show nothing.
void TestLostChanges::oneMessageAtATime()
{
    LostChangesNotice notice(m_marked, nullptr);
    const std::function<void(const LostChanges&)> handler = notice.Handler();
    handler(Busy({ Answer("cat") }));
    QTRY_COMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, QStringLiteral("[141:[143.0:cat|%2]|%2]"));

    std::thread writer([&handler] {
        handler(Busy({ NewWord("dog") }));
        handler(Ending({ Edit("x") }));
        handler(Refused("disk full", { Edit("пёс") }));
    });
    writer.join();
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(m_boxes.size(), 1);

    m_boxes[0].answer(true);
    QTRY_COMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes[1].text, QStringLiteral("[141:[143.1:dog|%2]|%2]\n\n[142:[143.2:пёс|%2]|disk full]"));

    m_boxes[1].answer(true);
    handler(Ending({ Answer("cow") }));
    QCoreApplication::processEvents();
    QCOMPARE(m_boxes.size(), 2);
}

// As the user sees it, with the program's own texts: a plain box, modal to every window and above
// them (the program's windows stay on top), answered by OK. LEXIBELL_LOST_SHOT names a file to keep
// a picture of it in.
void TestLostChanges::theMessageIsAPlainBoxAboveTheWindows()
{
    platform::SetMessageBoxAnswerer({});
    CTextTable texts;
    for (int i = 0; i < CTextTable::kSize; ++i)
        texts.m_strTexts[static_cast<size_t>(i)] = BuiltInText(i);
    LostChangesNotice notice(texts, nullptr);
    notice.Handler()(Busy({ Answer("house"), NewWord("dog"), Edit("собака") }));
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())));
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(box->text(),
        BuiltInText(UiText::ChangesLostBusy)
            .arg(QStringLiteral("ответ на слово «house»\nновое слово «dog»\nизменение «собака»")));
    const QString shot = qEnvironmentVariable("LEXIBELL_LOST_SHOT");
    if (!shot.isEmpty()) {
        QTest::qWait(200);
        QVERIFY(box->grab().save(shot));
    }
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestLostChanges)
#include "TestLostChanges.moc"
