#pragma once

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>

class FindElement;
class Orvex;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace arbolex {
class Element;
}

// The search window "Find": five pages on tabs. Element, other node kinds
// and Attribute search the parsed document from the node selected in the
// structure tree (Next selects the next hit there, All lists every hit in
// the Interaction Manager); String searches the source text and Replace
// replaces occurrences there one at a time. Choosing a page brings the view
// it works on to the front. Not modal; Cancel, Escape and the close box
// only hide it, so what was typed stays.
//
// A tree search over a large document lets the screen be drawn now and
// then (user input waits until it ends). GUI thread only.
class FindDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Find");
    static inline const QString NO_MORE = QStringLiteral("No more search result found!");
    static inline const QString WRAPPED = QStringLiteral("starts again from beginning.");
    // Field labels (at least) and option check boxes (preferred).
    static constexpr QSize dName{90, 19};
    static constexpr QSize BUTTON_SIZE{88, 21};
    static constexpr QSize SELECTOR_SIZE{165, 19};
    static constexpr QSize KIND_SIZE{80, 19};
    static constexpr int FIELD_COLUMNS = 15;

    // frame: the main window, which owns the window; orvex: the main panel.
    FindDialog(QWidget *frame, Orvex *orvex);
    ~FindDialog() override;

    // Centres the window over the main window.
    virtual void setLocation();
    // Selects page and puts the focus into its first field.
    virtual void showTab(int page);
    // The text of key in the search message table.
    virtual QString getResource(const QString &key) const;
    // Hides the window.
    virtual void cancel();
    // Next (all false) or All on the page shown; nothing on the Replace page.
    virtual void find() { find(false); }
    virtual void find(bool all);
    // The Replace page's search without replacing.
    virtual void skipNext();
    // The page shown changed: its view comes to the front.
    virtual void stateChanged(int index);
    virtual void selectInitialValue(int page);
    virtual QWidget *createElementPanel();
    virtual QWidget *createOtherPanel();
    virtual QWidget *createStringPanel();
    virtual QWidget *createAttributePanel();
    virtual QWidget *createReplacePanel();

    // A page's start selector (FROM_CURSOR or ENTIRE_DOCUMENT); another page
    // number reads FROM_CURSOR and sets nothing.
    int getSelectedWhere(int page) const;
    void setSelectedWhere(int page, int index);
    // Selects the next occurrence of text in the source view from the caret
    // (or, with ENTIRE_DOCUMENT, from the top); says so in the status line
    // when there is none.
    bool findString(const QString &text, int where, bool caseSensitive, int direction);
    // Every hit after start (from the root with ENTIRE_DOCUMENT) into the
    // find results: elements by name and text; nodes by kind and text;
    // elements by name and attribute.
    void findAll(arbolex::Element *start, const QString &name, const QString &text, int where, bool caseSensitive,
                 int direction);
    void findAll(arbolex::Element *start, const QList<int> &kinds, const QString &text, int where,
                 bool caseSensitive, int direction);
    void findAll(arbolex::Element *start, const QString &name, const QString &attrName, const QString &attrValue,
                 int where, bool caseSensitive, int direction);
    // The next hit after start, selected in the structure tree.
    void findElement(arbolex::Element *start, const QString &name, const QString &text, int where,
                     bool caseSensitive, int direction);
    void findElement(arbolex::Element *start, const QList<int> &kinds, const QString &text, int where,
                     bool caseSensitive, int direction);
    void findElement(arbolex::Element *start, const QString &name, const QString &attrName,
                     const QString &attrValue, int where, bool caseSensitive, int direction);
    // Replaces the selected occurrence and selects the next one.
    void replaceNext();

    FindElement *getFindElement() const { return m_findElement.get(); }
    QTabWidget *getTabbedPane() const { return tabbedPane; }
    // True while a tree search runs.
    bool isSearching() const { return m_searching; }

    QTabWidget *tabbedPane = nullptr;
    QLineEdit *elementFindElement = nullptr;
    QLineEdit *elementFindText = nullptr;
    QComboBox *elementWhere = nullptr;
    QCheckBox *elementCaseSensitive = nullptr;
    QCheckBox *elementWithContent = nullptr;
    QRadioButton *elementUp = nullptr;
    QRadioButton *elementDown = nullptr;
    QLineEdit *otherFindText = nullptr;
    QComboBox *otherWhere = nullptr;
    QCheckBox *otherCaseSensitive = nullptr;
    QCheckBox *otherWithContent = nullptr;
    QCheckBox *pcdata = nullptr;
    QCheckBox *cdata = nullptr;
    QCheckBox *comment = nullptr;
    QCheckBox *pi = nullptr;
    QCheckBox *entity = nullptr;
    QRadioButton *otherUp = nullptr;
    QRadioButton *otherDown = nullptr;
    QLineEdit *stringFindText = nullptr;
    QComboBox *stringWhere = nullptr;
    QCheckBox *stringCaseSensitive = nullptr;
    QRadioButton *stringUp = nullptr;
    QRadioButton *stringDown = nullptr;
    QLineEdit *attrFindElement = nullptr;
    QLineEdit *attrFindAttrName = nullptr;
    QLineEdit *attrFindAttrValue = nullptr;
    QComboBox *attrWhere = nullptr;
    QCheckBox *attrCaseSensitive = nullptr;
    QRadioButton *attrUp = nullptr;
    QRadioButton *attrDown = nullptr;
    QLineEdit *replaceFindText = nullptr;
    QLineEdit *replaceText = nullptr;
    QComboBox *replaceWhere = nullptr;
    QCheckBox *replaceCaseSensitive = nullptr;
    QRadioButton *replaceUp = nullptr;
    QRadioButton *replaceDown = nullptr;

    Orvex *orvex;
    // The start choice of the last text search press (String and Replace
    // pages together).
    int oldWhere = 0;

public slots:
    void reject() override;

private:
    // One page: a field block above an option row, a button column beside.
    struct Page;
    QLabel *fieldLabel(const QString &key);
    QLineEdit *textField();
    QComboBox *whereSelector();
    QCheckBox *option(const QString &key, QChar mnemonic, bool checked);
    QPushButton *button(const QString &key, QChar mnemonic);
    void addDirection(Page &page, QRadioButton *&up, QRadioButton *&down);
    // Next, All (on pages that list every hit) and Cancel.
    void addFindButtons(Page &page, bool withAll);

    // The start choice of a text search press on page: a second press in a
    // row from the beginning searches from the caret and turns the selector
    // back to the cursor.
    int pressWhere(int page);
    // Tree searches: the node a press starts at (the root element from the
    // beginning; none without a parsed document), the engine's settings
    // after its condition, and what the press shows.
    arbolex::Element *startOf(arbolex::Element *start, int where) const;
    void configure(int where, bool caseSensitive, int direction);
    void showNext(int where);
    void showAll(int kind);
    // The tree page that pressed (its selector returns to the cursor).
    int m_treePage = 0;
    bool m_searching = false;
    std::unique_ptr<FindElement> m_findElement;
};
