#pragma once

// A loaded main window with the Component Manager shown, for tests of its
// commands: the user stood in for, a document validated from a file or a
// text, selections in the tree and in the Component Manager's lists.

#include <QListView>
#include <QModelIndex>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/LoadedOrvex.h"
#include "app/StandInUser.h"
#include "arbolex/om/Element.h"
#include "arbolex/util/Name.h"
#include "gui/ElementDialog.h"
#include "gui/ListSorter.h"
#include "gui/TOCTree.h"

struct ComponentManagerWindow
{
    LoadedOrvex::Window w;
    ElementDialog *dialog = nullptr;
    StandInUser user;
    QTemporaryDir dir;

    // Opens the window and shows the Component Manager, no box shown yet
    // (a test's init).
    void openWindow()
    {
        user.asked.clear();
        user.input.clear();
        w = LoadedOrvex::open();
        dialog = w.orvex->getElementDialog();
        QVERIFY(dialog);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }
    // Closes it (a test's cleanup).
    void closeWindow()
    {
        ElementDialog::setDialogRunner(nullptr);
        w.frame.reset();
        dialog = nullptr;
    }

    XMLDocument *record() const { return w.record(); }
    arbolex::DocumentRef doc() const { return w.doc(); }
    TextCanvas *view() const { return w.view(); }
    TOCTree *pane() const { return w.pane(); }
    QString status() const { return w.status(); }

    // Selects the node in the structure tree.
    void select(const arbolex::Element *e)
    {
        const QModelIndex i = w.pane()->parseTreePathToJTreePath(e);
        QVERIFY(i.isValid());
        w.pane()->getJTree()->setCurrentIndex(i);
    }
    // Waits until the lists asked for last are shown.
    void waitForList() { QTRY_COMPARE(dialog->shownGeneration(), dialog->requestedGeneration()); }
    // Selects the row of the name in one of the Component Manager's lists.
    bool selectListRow(QListView *list, const QString &name)
    {
        const auto *m = static_cast<const ListSorter *>(list->model());
        for (int i = 0; i < m->getSize(); ++i) {
            if (m->getElementAt(i)->value->toString() == name) {
                list->setCurrentIndex(m->index(i, 0));
                return true;
            }
        }
        return false;
    }
};
