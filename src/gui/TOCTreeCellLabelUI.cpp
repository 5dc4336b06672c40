/*
 * Paints a structure-tree row label for TOCTreeCellRenderer, reading every layout and style value
 * from the renderer passed in. paint lays the label out in a w x h box through the renderer's
 * layoutCompoundLabel and draws the icon. It then hands the returned text to paintEnabledText,
 * which draws one line per "\n", starting at the first baseline and moving down.
 */
#include "gui/TOCTreeCellLabelUI.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QRect>

#include "app/Debug.h"
#include "gui/TOCTreeCellRenderer.h"

#include <cstdio>

namespace {

// The single painter: tocTreeCellLabelUI points at it, and createUI returns it whatever widget is
// passed.
TOCTreeCellLabelUI shared;

} // namespace

TOCTreeCellLabelUI *const TOCTreeCellLabelUI::tocTreeCellLabelUI = &shared;

TOCTreeCellLabelUI *TOCTreeCellLabelUI::createUI(QWidget *)
{
    return tocTreeCellLabelUI;
}

QString TOCTreeCellLabelUI::layoutCL(const TOCTreeCellRenderer &label, const QFontMetrics &fm, const QString &text,
                                     const QPixmap &icon, const QRect &viewR, QRect &iconR, QRect &textR) const
{
    // Passes on the label's own alignments, text positions and gap, so this layout matches the one
    // the renderer measured.
    return TOCTreeCellRenderer::layoutCompoundLabel(fm, text, icon, label.verticalAlignment,
                                                    label.horizontalAlignment, label.verticalTextPosition,
                                                    label.horizontalTextPosition, viewR, iconR, textR,
                                                    label.iconTextGap);
}

void TOCTreeCellLabelUI::paintEnabledText(const TOCTreeCellRenderer &label, QPainter *g, const QString &text,
                                          int textX, int textY) const
{
    const bool debug = Debug::TOCTreeCellLabelUI();
    g->setPen(label.foreground);
    g->setFont(label.font);
    const int lineHeight = QFontMetrics(label.font).height();
    // Each line is drawn only up to LONGEST_LINE characters, the same cut that lineWidth measures
    // with.
    const auto draw = [&](QStringView line, int y) {
        g->drawText(textX, y, line.left(TOCTreeCellRenderer::LONGEST_LINE).toString());
        if (debug)
            std::printf("TOCCell : %s\n", qPrintable(line.toString()));
    };
    int y = textY;
    int breaks = 0;
    qsizetype start = 0;
    for (qsizetype nl = text.indexOf(u'\n'); nl >= 0; nl = text.indexOf(u'\n', start)) {
        draw(QStringView(text).mid(start, nl - start), y);
        y += lineHeight;
        start = nl + 1;
        // After 17 lines that end in "\n", DOTS takes the next row and the remaining text is not
        // drawn; exactly 17 terminated lines still get the dots.
        if (++breaks == TOCTreeCellRenderer::MAXLINE + 2) {
            g->drawText(textX, y, TOCTreeCellRenderer::DOTS);
            if (debug)
                std::fflush(stdout);
            return;
        }
    }
    // Text after the last break is the final line; a trailing "\n" leaves nothing more to draw.
    if (start < text.size())
        draw(QStringView(text).mid(start), y);
    if (debug)
        std::fflush(stdout);
}

void TOCTreeCellLabelUI::paint(const TOCTreeCellRenderer &label, QPainter *g, int w, int h) const
{
    if (label.icon.isNull() && label.text.isNull())
        return;
    const QFontMetrics fm(label.font);
    QRect iconR, textR;
    // The returned text may be PLACEHOLDER or a form clipped with "...", and that is what gets
    // drawn.
    const QString shown = layoutCL(label, fm, label.text, label.icon, QRect(0, 0, w, h), iconR, textR);
    if (!label.icon.isNull())
        g->drawPixmap(iconR.topLeft(), label.icon);
    // The first baseline is the text rectangle's top plus the font's ascent.
    if (!label.text.isNull())
        paintEnabledText(label, g, shown, textR.x(), textR.y() + fm.ascent());
}
