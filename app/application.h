#pragma once

#include <QApplication>

#include <exception>

// The application object. An exception that escapes an event handler is shown
// to the user in a message box and the handler's work ends there; the program
// goes on.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The message box of an exception: its message (an exception of unknown kind
// gives an empty one), captioned with the application's title.
void ShowException(std::exception_ptr exception);
