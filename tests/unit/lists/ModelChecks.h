#pragma once

#include <QAbstractItemModelTester>
#include <QStringList>
#include <QtMessageHandler>

#include <memory>
#include <vector>

class QAbstractItemModel;

// Attaches Qt's model checker to models for the lifetime of this object and collects what it reports, so a
// test can fail on a broken begin/end pairing or an inconsistent row count instead of only printing a warning.
class ModelChecks final
{
public:
    ModelChecks();
    ~ModelChecks();
    ModelChecks(const ModelChecks&) = delete;
    ModelChecks& operator=(const ModelChecks&) = delete;

    void watch(QAbstractItemModel* model);
    const QStringList& problems() const { return m_problems; }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
    QStringList m_problems;
    QtMessageHandler m_previousHandler;
};
