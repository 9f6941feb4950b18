/*
 * Diverts Qt's messages for as long as a ModelChecks object lives: warnings from the model checker
 * are collected, others go on to the handler that was installed before.
 */
#include "ModelChecks.h"

#include <cstring>

namespace {
// Qt's message handler is a plain function without an object, so collect finds its object here.
// Only one ModelChecks may live at a time.
ModelChecks* activeChecks = nullptr;
} // namespace

ModelChecks::ModelChecks()
{
    activeChecks = this;
    m_previousHandler = qInstallMessageHandler(&ModelChecks::collect);
}

ModelChecks::~ModelChecks()
{
    // The checkers go first, while their messages can still be collected.
    m_testers.clear();
    qInstallMessageHandler(m_previousHandler);
    activeChecks = nullptr;
}

void ModelChecks::watch(QAbstractItemModel* model)
{
    m_testers.push_back(
        std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning));
}

void ModelChecks::collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The checker reports through its own logging category; anything else is printed as usual.
    if (activeChecks == nullptr) {
        return;
    }
    if (type != QtDebugMsg && type != QtInfoMsg && context.category != nullptr &&
        std::strcmp(context.category, "qt.modeltest") == 0) {
        activeChecks->m_problems.append(message);
        return;
    }
    activeChecks->m_previousHandler(type, context, message);
}
