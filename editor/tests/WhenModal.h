// Answering the modal dialogs a command opens while the test waits inside it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tessel {

// Runs Act on the next modal widget of type T once it is shown.
template <class T> void WhenModal(std::function<void(T*)> Act) {
    auto* Poll = new QTimer;
    Poll->setInterval(10);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Act] {
        auto* Widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!Widget || !Widget->isVisible()) return;
        Poll->stop();
        Poll->deleteLater();
        Act(Widget);
    });
    Poll->start();
}

} // namespace tessel
