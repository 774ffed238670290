#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QWidget;

// Every message the module shows goes through here, so that a test can answer it and read what was
// shown. Production code shows real dialogs.
struct MessageRequest {
    enum class Kind { Information, Warning, Error, Confirmation, Standard, Station };
    Kind kind = Kind::Information;
    QString caption;
    QString text;
    int fontSize = 0;   // 0: the dialog's own
    QString sound;      // "Erro", "Ok" or empty
    QStringList buttons;
    QWidget* parent = nullptr;
};

// Results, as the buttons of a message give them.
enum MessageResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

using MessageAnswerer = std::function<int(const MessageRequest&)>;

// While a message is up the keyboard is the message's; when it closes, the window and the field the operator
// was in get it back (a station worked by keyboard must not lose its keys to no window). Hold one around a
// message's exec().
class DevolveTeclado final {
public:
    DevolveTeclado();
    ~DevolveTeclado();
    DevolveTeclado(const DevolveTeclado&) = delete;
    DevolveTeclado& operator=(const DevolveTeclado&) = delete;

private:
    QPointer<QWidget> janela_;
    QPointer<QWidget> campo_;
};

namespace Mensagens {

// Tests: answer every message with this function instead of showing it (empty: real dialogs again).
void SetAnswerer(MessageAnswerer answerer);

bool HasAnswerer();

int Show(const MessageRequest& request);

// The text as a message box shows it: the system's texts break lines with "\r", "\r\n" or "\n"; each of
// them becomes one line break.
QString TextoExibido(const QString& texto);

// A warning or an error with an OK button (captions "Aviso" and "Erro").
void Aviso(QWidget* parent, const QString& texto);
void Erro(QWidget* parent, const QString& texto);
// Device failures: a warning captioned ".:: Advertência ::.".
void Advertencia(QWidget* parent, const QString& texto);

}  // namespace Mensagens
