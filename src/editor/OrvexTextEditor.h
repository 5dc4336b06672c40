#pragma once

#include <QWidget>

#include <memory>

class PropMan;
class TextCanvas;
class TextCanvasHost;
class TextPosition;

// The source editor panel: the text view with its two scroll bars inside
// the shared border. The main panel shows one in its XML tab; the
// sub-document editor shows another.
class OrvexTextEditor : public QWidget
{
    Q_OBJECT
public:
    // editor: the view's host, the main panel (see TextCanvas). With a new
    // settings object read from the settings file.
    explicit OrvexTextEditor(TextCanvasHost *editor, QWidget *parent = nullptr);
    // props: the settings (none: a new object read from the settings file);
    // the panel does not take ownership of props.
    OrvexTextEditor(TextCanvasHost *editor, PropMan *props, QWidget *parent = nullptr);
    ~OrvexTextEditor() override;

    TextCanvas *getCanvas() const { return textCanvas; }
    TextCanvas *getEditor() const { return textCanvas; }
    PropMan *getPropMan() const { return propMan; }

    // Forwarders to the view.
    void clearCanvas();
    void redoCanvas();
    void legalizeCursor();
    void release_cursor();
    void pause_cursor();
    void setPos(const TextPosition &p);
    void showLine(int n);
    void setReadOnly(bool on);
    // Writes "QUILLET - " and the title to standard output.
    void setTitle(const QString &title);
    qint64 getActiveMillis() const { return activeMillis; }

private:
    std::unique_ptr<PropMan> ownProps;
    PropMan *propMan;
    TextCanvas *textCanvas;
    qint64 activeMillis = 0;
};
