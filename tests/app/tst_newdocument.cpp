// Replacing the document in the main window: Open, Open and Validate, New
// and the wizard's result leave nothing of the document before in any window
// (the Interaction Manager's panes, the Component Manager's lists and
// buttons, the generated DTD, the DTD tree), whichever view was in front, and
// the next document can be validated at once.

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "app/LoadedOrvex.h"
#include "app/MenuAndButton.h"
#include "app/XMLDocument.h"
#include "app/XMLDocumentMan.h"
#include "app/file/FileMenu.h"
#include "arbolex/om/Document.h"
#include "arbolex/util/Name.h"
#include "gui/AttributeTable.h"
#include "gui/ContentDialog.h"
#include "gui/ElementDialog.h"
#include "gui/MessageDialog.h"
#include "gui/TOCTree.h"
#include "validate/GenerateDTDDialog.h"
#include "validate/ValMenu.h"
#include "view/DTDTOCTree.h"
#include "view/ViewDTDDialog.h"
#include "view/ViewMenu.h"

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(ORVEX_TEST_DATA "/") + name;
}

} // namespace

class TestNewDocument : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void replacingClearsEveryView_data();
    void replacingClearsEveryView();

private:
    ElementDialog *components() const { return w.orvex->getElementDialog(); }
    // Opens a file through File > Open and waits for its text.
    bool open(const QString &path);
    // F5 in the XML view, every question answered Yes.
    bool validate();

    LoadedOrvex::Window w;
    QStringList chosen;
    std::unique_ptr<FileMenu::ScopedChooser> chooser;
    std::unique_ptr<MessageDialog::ScopedResponder> responder;
};

void TestNewDocument::init()
{
    chosen.clear();
    w = LoadedOrvex::open();
    chooser = std::make_unique<FileMenu::ScopedChooser>(
        [this](QFileDialog &) { return chosen.isEmpty() ? QString() : chosen.takeFirst(); });
    responder = std::make_unique<MessageDialog::ScopedResponder>([](const MessageDialog::Request &) {
        MessageDialog::Answer a;
        a.yesNo = 0;
        a.warning = false;
        return a;
    });
    if (ContentDialog *results = w.orvex->getContentDialog())
        results->show();
    components()->show();
    // What start-up does after loading: the XML view's commands, the
    // validation results in front.
    w.orvex->setEditingMode(Editor::DOC_MODE);
    w.orvex->tpResult->setTabEnabled(Editor::ATTRIBUTE, false);
    w.orvex->tpResult->setTabEnabled(Editor::PCDATACONTENT, false);
    w.orvex->tpResult->setCurrentIndex(Editor::VALIDATION);
}

void TestNewDocument::cleanup()
{
    responder.reset();
    chooser.reset();
    w.frame.reset();
}

bool TestNewDocument::open(const QString &path)
{
    chosen << path;
    w.orvex->getAction(QStringLiteral("open"))->trigger();
    return w.settle();
}

bool TestNewDocument::validate()
{
    QAction *f5 = w.orvex->getMenuItem(QStringLiteral("val"));
    if (!f5 || !f5->isEnabled())
        return false;
    QSignalSpy done(w.orvex->valMenu, &ValMenu::validationFinished);
    f5->trigger();
    return done.wait(60000) && done.first().first().toBool();
}

void TestNewDocument::replacingClearsEveryView_data()
{
    QTest::addColumn<int>("front");
    QTest::addColumn<QString>("command");
    for (const auto &[view, mode] : {std::pair{"structure", int(Editor::TREE_MODE)},
                                     std::pair{"XML", int(Editor::DOC_MODE)},
                                     std::pair{"DTD", int(Editor::DTD_MODE)}}) {
        for (const char *command : {"open", "new", "openval"})
            QTest::addRow("%s view, %s", view, command) << mode << QString::fromLatin1(command);
    }
}

void TestNewDocument::replacingClearsEveryView()
{
    QFETCH(int, front);
    QFETCH(QString, command);

    // A valid document with its tree, its root's attributes, its generated
    // DTD and its DTD tree shown.
    QVERIFY(open(fixture(QStringLiteral("tree/sections.xml"))));
    QVERIFY(validate());
    w.orvex->getAction(ValMenu::dtdgenAction)->trigger();
    GenerateDTDDialog *generated = w.orvex->valMenu->getGenerateDTDDialog();
    QVERIFY(generated && generated->isVisible());
    QVERIFY(!generated->getText().isEmpty());
    w.orvex->changeEditingMode(front);
    QCOMPARE(w.orvex->getEditingMode(), front);
    AttributeTable *attributes = w.orvex->getAttrTable();
    if (front == Editor::TREE_MODE) {
        QTRY_VERIFY(attributes->getElement());
        QVERIFY(attributes->getModel()->rowCount() > 0);
        QTRY_VERIFY(components()->getElementList()->model()->rowCount() > 0);
        QVERIFY(components()->tb.del->isEnabled());
    }
    QVERIFY(components()->getEntityList()->model()->rowCount() > 0);

    const arbolex::DocumentRef before = w.record()->getDocument();
    if (command == QLatin1String("open")) {
        QVERIFY(open(fixture(QStringLiteral("validate/notes.xml"))));
    } else if (command == QLatin1String("openval")) {
        // Open and Validate's own dialog.
        auto *val = w.orvex->valMenu;
        QSignalSpy done(val, &ValMenu::validationFinished);
        chosen << fixture(QStringLiteral("validate/memo.xml"));
        w.orvex->getAction(ValMenu::openvalAction)->trigger();
        QVERIFY(done.wait(60000));
        QVERIFY(w.settle());
    } else {
        w.orvex->getAction(QStringLiteral("new"))->trigger();
    }
    QCoreApplication::processEvents();

    // The XML view is in front and Validate is offered.
    QCOMPARE(w.orvex->getEditingMode(), int(Editor::DOC_MODE));
    QCOMPARE(w.orvex->tpane->currentIndex(), int(Editor::DOC_MODE));
    QVERIFY(w.orvex->mab->val->isEnabled());
    QVERIFY(w.orvex->mab->valButton->isEnabled());

    // Nothing of the document before can be seen or edited.
    QTabWidget *results = w.orvex->tpResult;
    QVERIFY(!results->isTabEnabled(Editor::ATTRIBUTE));
    QVERIFY(!results->isTabEnabled(Editor::PCDATACONTENT));
    QVERIFY(!w.orvex->getContentDialog()->getContentNode());
    QVERIFY(w.orvex->pcdataContent->toPlainText().isEmpty());
    // Open and Validate shows its own document's root at once.
    if (command == QLatin1String("openval")) {
        QVERIFY(w.record()->getDocument() != before);
        QCOMPARE(attributes->getElement(), w.record()->getDocument()->getRoot());
    } else {
        QVERIFY(!attributes->getElement());
        QCOMPARE(attributes->getModel()->rowCount(), 0);
        for (QAction *button : {components()->tb.edit, components()->tb.del, components()->tb.up,
                                components()->tb.down, components()->tb.editSubDoc})
            QVERIFY2(!button->isEnabled(), qPrintable(button->toolTip()));
    }
    for (QAction *button : {components()->tb.del, components()->tb.up, components()->tb.down})
        QVERIFY2(!button->isEnabled(), qPrintable(button->toolTip()));
    QCOMPARE(components()->getEntityList()->model()->rowCount(), 0);
    QVERIFY(!generated->isVisible());
    QVERIFY(generated->getText().isEmpty());
    QVERIFY(!generated->saveButton()->isEnabled());
    QVERIFY(!generated->getDocument());
    QVERIFY(!w.record()->isUpdated(Editor::TREE_MODE));

    // The next document is validated at once, and its tree is the one shown.
    if (command == QLatin1String("new"))
        return;
    if (command == QLatin1String("open"))
        QVERIFY(validate());
    w.orvex->changeEditingMode(Editor::TREE_MODE);
    QTRY_VERIFY(attributes->getElement());
    QCOMPARE(attributes->getElement(), w.record()->getDocument()->getRoot());
}

QTEST_MAIN(TestNewDocument)
#include "tst_newdocument.moc"
