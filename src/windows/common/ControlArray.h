// A control array: elements of one control class sharing a name, addressed by index.
#pragma once

#include "windows/common/ControlCopy.h"
#include "windows/common/Guarded.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

// Element 0 is made by the window and exists from the start; load(i) makes element i as a copy of
// element 0 as it is at that moment (same parent, geometry, picture, colours, font, tooltip,
// accessible name; see copyControl), hidden, with the same handlers. Every element is named
// "Name(i)", element 0 included ("Label7(0)", "Label7(3)").
//
// Handlers are connected through the array, once for all elements present and to come; each gets
// the element's index first, then the signal's arguments if it takes them:
//     Label7.connect(&ClickLabel::clicked, [this](int index) { Label7_Click(index); });
//     Check1.connect(&QCheckBox::toggled, [this](int index, bool on) { ... });
template <class W> class ControlArray {
    static_assert(std::is_base_of_v<QWidget, W>, "control arrays hold widgets");

public:
    ControlArray(const QString& name, W* element0) : name_(name) {
        element0->setObjectName(elementName(0));
        element0->setProperty(IndexProperty, 0);
        elements_[0] = element0;
    }
    Q_DISABLE_COPY_MOVE(ControlArray)

    const QString& name() const { return name_; }
    QString elementName(int index) const {
        return name_ + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
    }

    // The element, or nullptr when that index is not loaded.
    W* operator[](int index) const { return at(index); }
    W* at(int index) const {
        const auto it = elements_.find(index);
        return it == elements_.end() ? nullptr : it->second.data();
    }
    bool isLoaded(int index) const { return at(index) != nullptr; }
    int count() const { return int(indexes().size()); }
    QList<int> indexes() const {
        QList<int> list;
        for (const auto& [index, w] : elements_)
            if (w)
                list.append(index);
        return list;
    }
    int uBound() const {
        const QList<int> list = indexes();
        return list.isEmpty() ? -1 : list.last();
    }

    // Makes element index; an index already loaded is returned as it is.
    W* load(int index) {
        if (W* existing = at(index))
            return existing;
        W* first = at(0);
        if (!first || index < 0)
            return nullptr;
        W* w = new W(first->parentWidget());
        if (copy_)
            copy_(first, w);
        else
            copyControl(first, w);
        w->setObjectName(elementName(index));
        w->setVisible(false);
        elements_[index] = w;
        w->setProperty(IndexProperty, index);
        for (const auto& bind : binders_)
            bind(w, index);
        return w;
    }

    // Removes element index (> 0); it is hidden now and deleted once control is back in the event
    // loop, so a handler may unload its own element. False for element 0 or an index not loaded.
    bool unload(int index) {
        W* w = index > 0 ? at(index) : nullptr;
        if (!w)
            return false;
        elements_.erase(index);
        w->hide();
        w->deleteLater();
        return true;
    }

    // Gives element `from` (> 0) the index `to`, which must not be loaded: a list that shows a few of
    // many items reuses the elements of items gone out of sight. Its handlers get the new index.
    bool move(int from, int to) {
        W* w = from > 0 && to > 0 ? at(from) : nullptr;
        if (!w || isLoaded(to))
            return false;
        elements_.erase(from);
        elements_[to] = w;
        w->setObjectName(elementName(to));
        w->setProperty(IndexProperty, to);
        return true;
    }

    // Copies element 0 onto a new element instead of copyControl: for arrays of many elements, a
    // copy of just what the window sets on them.
    void setCopy(std::function<void(const W* from, W* to)> copy) { copy_ = std::move(copy); }

    template <class Signal, class Handler> void connect(Signal signal, Handler handler) {
        auto bind = [signal, handler](W* w, int) {
            QObject::connect(w, signal, w, handlers::guarded([handler, w](auto&&... args) mutable {
                                 // Read at each signal: a moved element answers to its new index.
                                 const int index = w->property(IndexProperty).toInt();
                                 if constexpr (std::is_invocable_v<Handler&, int, decltype(args)...>)
                                     handler(index, std::forward<decltype(args)>(args)...);
                                 else
                                     handler(index);
                             }));
        };
        for (const auto& [index, w] : elements_)
            if (w)
                bind(w, index);
        binders_.push_back(bind);
    }

private:
    static constexpr const char* IndexProperty = "controlArrayIndex";

    QString name_;
    std::map<int, QPointer<W>> elements_;
    std::vector<std::function<void(W*, int)>> binders_;
    std::function<void(const W*, W*)> copy_;
};
