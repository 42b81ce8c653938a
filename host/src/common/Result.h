/*
 * Holds either a value or a Failure in a std::variant, so success is simply which alternative is
 * present. fail() builds a Failure that converts into any Result, so functions can return
 * fail(text) or a plain value. Result<void> keeps a flag and a text instead, and a
 * default-constructed one means success.
 */
#pragma once
// A value or one error text meant for display: the host reports failures as plain text.
#include <QString>
#include <utility>
#include <variant>

namespace ruvo {

struct Failure {
    QString text;
};

inline Failure fail(QString text) { return Failure{std::move(text)}; }

template <typename T>
class Result {
public:
    Result(T value) : m_data(std::move(value)) {}
    Result(Failure failure) : m_data(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(m_data); }
    explicit operator bool() const { return ok(); }
    // value() and error() throw std::bad_variant_access on the wrong alternative, so check ok()
    // first.
    const T &value() const { return std::get<T>(m_data); }
    T &value() { return std::get<T>(m_data); }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    const QString &error() const { return std::get<Failure>(m_data).text; }

private:
    std::variant<T, Failure> m_data;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_error(std::move(failure.text)), m_failed(true) {}
    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return m_error; }

private:
    QString m_error;
    bool m_failed = false;
};

} // namespace ruvo
