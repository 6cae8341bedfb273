#include "warning_printer.h"

#include <cstdint>
#include <ostream>
#include <string>

#include "engine/engine_logger.h"

namespace korvex::tools {

// Sends engine messages at llWarning level or below to the stream until destruction clears the
// callback; the stream is held by reference and must outlive the printer.
WarningPrinter::WarningPrinter(std::ostream& err) {
  engine::TEngineLogger& logger = engine::TEngineLogger::Instance();
  // Lets the callback run on the thread that logs.
  logger.SetTriggerEventInMainThread(false);
  logger.SetOnLog([&err](engine::TEngineLogger*, uint32_t, engine::TLogLevel level,
                         const std::string& message) {
    if (level > engine::llWarning) return;
    err << message;
    // A newline is added only when missing.
    if (message.empty() || message.back() != '\n') err << '\n';
    err.flush();
  });
}

WarningPrinter::~WarningPrinter() { engine::TEngineLogger::Instance().SetOnLog(nullptr); }

}  // namespace korvex::tools
