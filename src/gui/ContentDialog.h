#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <optional>

#include "arbolex/om/Element.h"
#include "arbolex/util/DeclarationBody.h"
#include "base/Action.h"

class Editor;
class QTableView;

// The Interaction Manager: a window below the main window, as wide as it
// was at start-up and HEIGHT pixels high, with four tabs: the attributes of
// the selected element, the text of the selected text-like node (typed text
// goes back into the node on Ctrl+Enter, when the area loses the focus and
// when another tab is chosen), the search results and the validation
// errors. Closing it only hides it.
class ContentDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HEIGHT = 140;
    static inline const QString TITLE = QStringLiteral("Interaction Manager");

    // Ctrl+Enter in the content area: writes it back, with messages.
    class PcdataContentAction : public Action
    {
    public:
        explicit PcdataContentAction(ContentDialog *owner);
        void actionPerformed(const QString &command) override;
        ContentDialog *owner;
    };

    // The window's place below a frame: left-aligned, directly below it,
    // moved up so that it ends at the screen's bottom.
    static QRect placement(const QRect &frame, int screenHeight, int width);

    // frame: the main window; editor: the main panel, whose fields receive
    // the tabs' parts.
    ContentDialog(QWidget *frame, Editor *editor);
    ~ContentDialog() override;

    QSize sizeHint() const override { return getPreferredSize(); }
    QSize getPreferredSize() const;
    // Builds the tabs (once, from the constructor).
    void loadComponent();
    // Places the window below the main window.
    void setLocation();
    // Switches the attribute table.
    void setEnableTab(bool enable);
    // The selected tab changed to index.
    void stateChanged(int index);

    void setContent() { setContent(true); }
    // Writes the content area into the node whose text it shows (or, when
    // it shows none, the selected node of the structure tree).
    void setContent(bool showMessages);
    // Writes the content area into the node whose text it shows, silently;
    // nothing when it shows none. Before the area shows another node.
    void commitShownContent();
    // The node whose text the content area shows; none to forget it.
    void setContentNode(arbolex::Element *node);
    arbolex::Element *getContentNode() const { return contentNode.get(); }
    // The content area's text exactly as typed.
    QString contentText() const;
    // What the content area shows for a node: its text, or for the XML
    // declaration its version, encoding and standalone.
    static QString contentOf(const arbolex::Element *node);
    // The declaration typed into the content area, or none when it is not
    // one in form or names an encoding the program does not know.
    static std::optional<arbolex::DeclarationBody> declarationBody(const QString &typed);
    // Why node cannot take typed as the text the content area shows for
    // it: the message that says so, or none (null) when it can. No node
    // takes a character that XML does not allow (the message names it by
    // its code), a comment holds no "--" and does not end in "-", a
    // processing instruction holds no "?>", and the XML declaration takes
    // only a declaration in form; other text would end the node early or
    // leave a file that no parser reads.
    static QString refusal(const arbolex::Element *node, const QString &typed);

    QTableView *attributeView() const { return attributes; }
    PcdataContentAction *contentAction() const { return pcdataAction; }

    Editor *orvex;
    int fromMode = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildAttributeTab();
    arbolex::Element *shownNode() const;
    arbolex::Element *targetNode() const;
    void commit(arbolex::Element *node);

    QPointer<Editor> m_editor;
    QTableView *attributes = nullptr;
    PcdataContentAction *pcdataAction = nullptr;
    arbolex::ElementRef contentNode;
};
