/*
 * Records each open request, then runs the hooks registered for that class name in the order they
 * were added. It then answers with the next scripted Result, or with a default one marked opened.
 * Every readBack name is present in the answer, as a null QVariant when the script did not give
 * it.
 */
#include "ScriptedOpener.h"

QStringList ScriptedOpener::screens() const
{
    QStringList out;
    for (const Opened& o : opened)
        out << o.screen;
    return out;
}

ScreenOpener::Result ScriptedOpener::open(const QString& className, const QVariantMap& fields,
                                          const QStringList& readBack)
{
    opened.append({className, fields});
    for (const auto& hook : m_hooks)
        if (hook.first == className)
            hook.second();
    Result r;
    r.opened = true;
    if (!m_answers.isEmpty())
        r = m_answers.takeFirst();
    for (const QString& name : readBack)
        if (!r.values.contains(name))
            r.values.insert(name, QVariant());
    return r;
}
