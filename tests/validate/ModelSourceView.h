#pragma once

// A source view for tests without a text view of their own: the panel's
// source text is a TextModel, the caret and the marked error line are read
// back from it.

#include <QFile>
#include <QString>

#include "editor/TextModel.h"
#include "validate/SourceView.h"

class ModelSourceView : public SourceView::StandIn
{
public:
    ModelSourceView() { SourceView::setStandIn(this); }
    ~ModelSourceView() override { SourceView::setStandIn(nullptr); }

    LineMan *getLineMan() override { return &model.getLineMan(); }
    void setText(const QString &text) override { model.setText(text); }
    void setCaretPosition(int line, int column, bool markError) override
    {
        model.setCaretPosition(line, column);
        errorLine = markError ? model.caret().line : -1;
    }
    void requestFocus() override { ++focusRequests; }

    // The text of a file (UTF-8), as opening it would show it.
    static QString fileText(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }
    // The whole text, lines joined by "\n".
    QString text() const
    {
        QStringList lines;
        for (int i = 0; i < model.getLineCount(); ++i)
            lines << model.getLine(i);
        return lines.join(u'\n');
    }

    TextModel model;
    int errorLine = -1;
    int focusRequests = 0;
};
