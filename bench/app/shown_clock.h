// Start-up benchmark, child side: prints the monotonic clock (ns) once AWindow has been
// shown and painted for the first time, then ends the event loop.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

class TShownClock final : public QObject {
public:
    explicit TShownClock(QWidget& AWindow) { AWindow.installEventFilter(this); }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            // Queued, so the whole first paint of the window is done when the clock is read.
            QTimer::singleShot(0, [] {
                const auto Now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("%lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(Now).count()));
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    bool FSeen = false;
};
