#include <QApplication>
#include <QTimer>

template <class T>
void WhenShown(const std::function<void(T *)> &fn)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, fn] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<T *>(w); dialog && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                fn(dialog);
                return;
            }
        }
    });
    poll->start();
}
