#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <deque>

#include "arbolex/om/Document.h"
#include "validate/DTDAttrNode.h"
#include "validate/DTDElementNode.h"
#include "validate/DTDEntityNode.h"

class Orvex;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace arbolex {
class XMLOutputStream;
}

// "Generate DTD from Document": the DTD derived from the parsed document
// in an editable text area, with Save (to a .dtd file) and OK. Made once
// and shown again; closing or OK only hides it and keeps the text.
class GenerateDTDDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("Generate DTD from Document");
    static inline const QString LABEL = QStringLiteral("Document Type Definition : ");
    static constexpr int WIDTH = 500;
    static constexpr int HEIGHT = 315;

    GenerateDTDDialog(QWidget *frame, Orvex *orvex);
    ~GenerateDTDDialog() override;

    // Generates the DTD of document (on the GUI thread, which the tree
    // belongs to; the window keeps being drawn meanwhile) and shows it in
    // the text area.
    void generate(const arbolex::DocumentRef &document);
    // Walks the document and writes the declarations to out; without
    // attributes no ATTLIST line is written.
    void getDTDText(bool attributes, arbolex::XMLOutputStream &out);
    // Replaces the text and enables the area and both buttons.
    void setDTDText(const QString &text);
    // The text as it stands: the generated text itself until the user edits
    // it, then the edited text, character for character.
    QString getText() const;
    // Asks for a .dtd file and writes the text to it, each line ended by a
    // line feed, in UTF-8, with the files external entities name written
    // relative to the file's folder. The old file stays whole when writing
    // fails, and the user is told why. True when a file was written.
    bool save();
    // text as it is saved to file: each declaration of an external entity
    // of entities that stands as generated gets its system identifier
    // relative to file's folder.
    static QString textToSave(const QString &text, const QList<DTDEntityNode> &entities, const QString &file);
    // The text as saved: each line (ended by a line feed, a carriage
    // return or both) followed by a line feed.
    static QByteArray savedBytes(const QString &text);
    // Writes bytes to file through a temporary file that replaces it only
    // once complete. Empty on success, else the reason.
    static QString writeFile(const QString &file, const QByteArray &bytes);
    // Hides the window.
    void close();
    // Forgets the document and its DTD: the window is hidden, its text
    // empty and nothing in it can be saved until the next generation.
    void clear();
    // 500 × 315, centred on the screen.
    void setLocation();

    const arbolex::DocumentRef &getDocument() const { return d; }
    const std::deque<DTDElementNode> &getElementList() const { return ElementList; }
    const QList<DTDEntityNode> &getEntityList() const { return EntList; }
    QPlainTextEdit *textArea() const { return contentArea; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *okButton() const { return m_ok; }

    Orvex *orvex;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QPlainTextEdit *contentArea = nullptr;
    // The text last generated, and whether the text area changed since.
    QString m_text;
    bool m_edited = false;
    QPushButton *m_save = nullptr;
    QPushButton *m_ok = nullptr;
    arbolex::DocumentRef d;
    std::deque<DTDElementNode> ElementList;
    std::deque<DTDAttrNode> AttList;
    QList<DTDEntityNode> EntList;
};
