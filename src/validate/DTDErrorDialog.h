#pragma once

#include <QDialog>
#include <QStringList>

class Editor;
class QListWidget;
class QPushButton;

// The window "DTD Error": the faulty declarations of a document's DTD, one
// line per message, under the heading "DTD contains incorrect
// declarations", with an OK button. Not modal; a new one is made for each
// validation that meets a faulty DTD, and it goes away when closed.
class DTDErrorDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString TITLE = QStringLiteral("DTD Error");
    static inline const QString HEADING = QStringLiteral("DTD contains incorrect declarations");
    static constexpr int WIDTH = 370;
    static constexpr int HEIGHT = 230;

    // owner: the main window; editor: the main panel.
    DTDErrorDialog(QWidget *owner, Editor *editor);
    ~DTDErrorDialog() override;

    // Centres the window by its present size, then makes it WIDTH x HEIGHT
    // keeping that top-left corner.
    virtual void setLocation();
    // The list shows texts, in their order.
    virtual void setErrorMessage(const QStringList &texts);
    // Hides the window for good.
    void closeDialog();

    QListWidget *getList() const { return listErrorBox; }
    QPushButton *getOkButton() const { return okButton; }

    Editor *orvex;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QListWidget *listErrorBox;
    QPushButton *okButton;
};
