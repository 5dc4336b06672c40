#pragma once

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>
#include <QUrl>

#include <memory>

#include "app/file/JWizard.h"
#include "app/file/WizardPage.h"
#include "arbolex/om/Document.h"

class FileMenu;
class NewWizardText;
class Orvex;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace arbolex {
class DTD;
class Name;
class XMLOutputStream;
} // namespace arbolex

// The new-document wizard: the kind of document (valid against a DTD,
// well-formed, or empty), the DTD file whose declarations propose the root
// element, a table of internal entities, the values of the XML declaration
// and of a description comment, and whether the new text also becomes the
// structure tree. Finish writes the new text into the source view (and, for
// a valid document, into the file the user names), or starts an empty
// document. A new wizard is made for every use.
class NewWizard : public JWizard
{
    Q_OBJECT
public:
    static constexpr int EMPTY_DOCUMENT = 3;
    // The main panel handed to the most recent wizard: the owner of every
    // message box of the wizard.
    static inline QPointer<Orvex> orvex;
    // The picture at the left of every page, loaded once.
    static const QPixmap &wizardBanner();

    // Page 1: the kind of document.
    class WizardOrEmptyPage : public WizardPage
    {
    public:
        explicit WizardOrEmptyPage(NewWizard *wizard);
        void createComponent() override;
        bool start() override;
        bool stop() override;
        // Chooses a kind, as a click on its button does.
        void choose(int choice);

        NewWizard *wizard;
        QRadioButton *valid = nullptr;
        QRadioButton *wellformed = nullptr;
        QRadioButton *empty = nullptr;
    };

    // Page 2: the DTD file, read when the page is left.
    class DTDPage : public WizardPage
    {
    public:
        explicit DTDPage(NewWizard *wizard);
        void createComponent() override;
        bool skip() override;
        bool start() override;
        bool stop() override;
        // Lets the user choose the DTD file.
        void browse();
        // Reads the DTD at url off the GUI thread while the wizard waits
        // (Cancel ends the read), and keeps its element names, root
        // candidates and DTD; false, with why when the parse said, when
        // there is no DTD.
        bool loadDTD(const QUrl &url, QString &why);

        NewWizard *wizard;
        QLineEdit *urlText = nullptr;
    };

    // Page 3: up to six internal entities.
    class EntityPage : public WizardPage
    {
    public:
        static constexpr int ROWS = 6;
        explicit EntityPage(NewWizard *wizard);
        void createComponent() override;
        bool skip() override;
        bool start() override;
        bool stop() override;

        NewWizard *wizard;
        QTableWidget *enTable = nullptr;
    };

    // Page 4: the XML declaration, the description and the root element.
    class DoctypePage : public WizardPage
    {
    public:
        explicit DoctypePage(NewWizard *wizard);
        void createComponent() override;
        bool skip() override;
        bool start() override;
        bool stop() override;
        // Empties the root list and the description and author fields.
        void init();

        NewWizard *wizard;
        QComboBox *cbDocType = nullptr;
        QLineEdit *xmlVersion = nullptr;
        QLineEdit *cbEncoding = nullptr;
        QLineEdit *descFld = nullptr;
        QLineEdit *authorFld = nullptr;
        QRadioButton *standaloneYes = nullptr;
        QRadioButton *standaloneNo = nullptr;
        // The user picked a standalone value himself.
        bool standaloneChosen = false;
    };

    // Page 5: make the text, and the tree.
    class CreateXMLPage : public WizardPage
    {
    public:
        explicit CreateXMLPage(NewWizard *wizard);
        void createComponent() override;
        bool skip() override;
        bool isLast() override;
        bool start() override;
        bool stop() override;
        // Makes the new document: asks for its file (a valid document that
        // becomes a tree), writes the text into the source view, saves it
        // to that file and parses it into the structure tree.
        bool createNewFile(const QString &docType);
        // Writes the new text into out (see NewWizardText::templateDTD).
        void templateDTD(const arbolex::DTD *dtd, arbolex::Name *root, arbolex::XMLOutputStream &out);
        void templateDTD(const arbolex::DTD *dtd, arbolex::Name *root, arbolex::XMLOutputStream &out,
                         bool skeleton);

        NewWizard *wizard;
        QCheckBox *createXML = nullptr;
        QCheckBox *createTreeBox = nullptr;
    };

    // Page 6: an empty document.
    class LastEmptyPage : public WizardPage
    {
    public:
        explicit LastEmptyPage(NewWizard *wizard);
        void createComponent() override;
        bool isLast() override;
        bool stop() override;

        NewWizard *wizard;
    };

    // Draws the entries of the root element list.
    class ComboBoxCellRenderer : public QStyledItemDelegate
    {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    };

    // What a DTD offers the wizard: its element names in declaration order,
    // the declared elements that no content model mentions (the root
    // candidates), and the DTD itself; none when it could not be read.
    struct ParsedDTD
    {
        std::shared_ptr<arbolex::DTD> dtd;
        QList<arbolex::Name *> elementName;
        QList<arbolex::Name *> rootName;
        // Without a DTD: why the parse failed, when it said.
        QString why;
    };
    static ParsedDTD parseDTD(const QUrl &url, bool ignoreCase);
    // The same into d, whose parse the caller may stop (any thread).
    static ParsedDTD parseDTD(const QUrl &url, bool ignoreCase, const arbolex::DocumentRef &d);
    // The root element list: the candidates first, then the other names.
    static QStringList rootChoices(const QList<arbolex::Name *> &elementName, const QList<arbolex::Name *> &rootName);
    // The canonical path of file, also of one that does not exist yet (its
    // folder's canonical path and its name); empty when none can be made.
    static QString canonicalPath(const QString &file);

    NewWizard(QWidget *owner, Orvex *main, FileMenu *fileMenu);
    ~NewWizard() override;

    QSize sizeHint() const override;
    void showPage() override;
    // The values collected so far, as the text writer takes them.
    NewWizardText values() const;

    WizardOrEmptyPage *firstPage() const { return m_first; }
    DTDPage *dtdPage() const { return m_dtd; }
    EntityPage *entityPage() const { return m_entity; }
    DoctypePage *doctypePage() const { return m_doctype; }
    CreateXMLPage *createPage() const { return m_create; }
    LastEmptyPage *lastPage() const { return m_last; }

    QPointer<QFileDialog> fileDialog;
    FileMenu *fileMenu;
    QUrl urlDTD;
    QString relDTDPath;
    QList<arbolex::Name *> elementName;
    QList<arbolex::Name *> rootName;
    int choice = 2;
    std::shared_ptr<arbolex::DTD> dtd;
    QString entityText;
    QString docType;
    QString version;
    QString standalone;
    QString encoding;
    QString desc;
    QString author;
    bool createTree = true;

private:
    // The page's component: the banner, the message of key and the controls.
    static QWidget *makePage(const char *messageKey, QWidget *controls, bool smallMessage = true);
    // Starts an empty document, as the New command does.
    void newDocument();

    WizardOrEmptyPage *m_first = nullptr;
    DTDPage *m_dtd = nullptr;
    EntityPage *m_entity = nullptr;
    DoctypePage *m_doctype = nullptr;
    CreateXMLPage *m_create = nullptr;
    LastEmptyPage *m_last = nullptr;
};
