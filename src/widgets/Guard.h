#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// The one guard that every handler of a screen runs under: an error that
// leaves the handler is shown to the user and the program goes on.
namespace Guard {

// Shows what the caught error says (an AppError's own text, else a general
// message with the error's text after it).
void report(std::exception_ptr error);

// Opens again a server connection that broke, so that the next action of
// the user works once the server is back (one still away stays closed).
void beforeHandler();

// Runs fn under the guard; false when it failed.
bool run(const std::function<void()>& fn);

// A slot that runs its callable under the guard. The call operator takes only
// the arguments that the callable accepts, so Qt may hand it fewer than the
// signal carries.
template <typename F>
struct Slot {
    mutable F f;
    // The receiver as it was connected. While a screen is destroyed its parts
    // still send signals (a popup that closes gives the focus back to a field,
    // whose edit then ends), but the screen's own members are gone once its
    // destructor has run: from then on the receiver is only a base class and
    // its handlers are left out.
    const QObject* receiver = nullptr;
    const QMetaObject* type = nullptr;
    template <typename... A>
    auto operator()(A&&... a) const -> decltype(std::invoke(f, std::forward<A>(a)...), void())
    {
        if (receiver && !receiver->metaObject()->inherits(type))
            return;
        try {
            beforeHandler();
            std::invoke(f, std::forward<A>(a)...);
        } catch (...) {
            report(std::current_exception());
        }
    }
};

template <typename F>
Slot<std::decay_t<F>> wrap(F&& f, const QObject* receiver = nullptr)
{
    return Slot<std::decay_t<F>>{std::forward<F>(f), receiver, receiver ? receiver->metaObject() : nullptr};
}

// QObject::connect with the slot under the guard: a callable ...
template <typename Sender, typename Signal, typename F>
    requires(!std::is_member_function_pointer_v<std::decay_t<F>>)
QMetaObject::Connection connect(const Sender* sender, Signal signal, const QObject* context, F&& f,
                                Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(sender, signal, context, wrap(std::forward<F>(f), context), type);
}

// ... or a member function of the receiver.
template <typename Sender, typename Signal, typename Receiver, typename R, typename C, typename... Args>
QMetaObject::Connection connect(const Sender* sender, Signal signal, Receiver* receiver, R (C::*method)(Args...),
                                Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, receiver,
        wrap([receiver, method](Args... args) { (receiver->*method)(std::forward<Args>(args)...); }, receiver), type);
}

} // namespace Guard
