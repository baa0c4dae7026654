#include "windows/common/TabOrder.h"

#include <QWidget>
#include <algorithm>

namespace taborder {

namespace {

bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Inside another control that takes Tab (an editable list's text box): that control stands for it.
bool partOfControl(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (takesTab(p))
            return true;
    return false;
}

} // namespace

QList<QWidget*> byLayout(QWidget* window) {
    struct Placed {
        QWidget* widget;
        QRect rect;
    };
    QList<Placed> placed;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !takesTab(w) || partOfControl(w, window))
            continue;
        placed.append({w, QRect(w->mapTo(window, QPoint(0, 0)), w->size())});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.rect.top() < b.rect.top(); });
    QList<QWidget*> order;
    for (qsizetype first = 0; first < placed.size();) {
        const QRect& head = placed[first].rect;
        qsizetype end = first + 1;
        // Each lies across the other's middle: a tall panel does not take the rows beside it.
        while (end < placed.size() && placed[end].rect.center().y() < head.top() + head.height() &&
               head.center().y() < placed[end].rect.top() + placed[end].rect.height())
            ++end;
        std::stable_sort(placed.begin() + first, placed.begin() + end,
                         [](const Placed& a, const Placed& b) { return a.rect.left() < b.rect.left(); });
        for (qsizetype i = first; i < end; ++i)
            order.append(placed[i].widget);
        first = end;
    }
    return order;
}

void followLayout(QWidget* window, QWidget* openingFocus) {
    const QList<QWidget*> order = byLayout(window);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Given to it when the window is next activated.
    if (openingFocus)
        openingFocus->setFocus(Qt::OtherFocusReason);
}

} // namespace taborder
