/*
 * Shows message boxes and file dialogs for the model, counting each open one through the
 * OpenDialog guard so that DialogOpen and the Settled signal follow them. When ShowMessage is
 * called on a worker thread, it is passed to the GUI thread by a blocking queued call and waits
 * there for the answer. Once AnswerAllAtOnce has set its flag, every call returns its Escape
 * answer without showing anything, and the visible dialogs are rejected.
 */
#include "ui/qt/dialog_service.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QThread>

namespace tarnbeck::qt {
namespace {

constexpr char kFileFilter[] = "Все файлы (*)";

}  // namespace

// Counts a box or dialog as open for its lifetime.
class QtDialogService::OpenDialog {
 public:
  explicit OpenDialog(QtDialogService& service) : service_(service) { ++service_.open_dialogs_; }
  ~OpenDialog() {
    --service_.open_dialogs_;
    // Emits Settled when the count falls back to zero: after the box has closed, but before its
    // opener goes on.
    service_.SignalIfSettled();
  }
  OpenDialog(const OpenDialog&) = delete;
  OpenDialog& operator=(const OpenDialog&) = delete;

 private:
  QtDialogService& service_;
};

std::string FileDialogResult(const std::vector<std::string>& paths) {
  if (paths.size() == 1) return paths.front();
  const std::string& first = paths.front();
  // Example: {"/a/b/x", "/a/b/y"} gives "/a/b\rx\ry", and {"/x", "/y"} gives "/\rx\ry", keeping
  // the root's slash. A first path without any '/' gets the folder ".". The vector must not be
  // empty, since front() is read.
  const std::size_t slash = first.find_last_of('/');
  std::string result =
      slash == std::string::npos ? std::string(".") : first.substr(0, slash == 0 ? 1 : slash);
  for (const std::string& path : paths) {
    const std::size_t name = path.find_last_of('/');
    result.push_back('\r');
    result.append(name == std::string::npos ? std::string_view(path)
                                            : std::string_view(path).substr(name + 1));
  }
  return result;
}

bool QtDialogService::ShowMessage(model::MessageKind kind, const std::string& title,
                                  const std::string& text) {
  if (QThread::currentThread() == thread()) return ShowMessageHere(kind, title, text);
  // A worker: the box runs on the GUI thread, and this thread waits for the answer.
  bool answer = false;
  QMetaObject::invokeMethod(
      this, [&] { return ShowMessageHere(kind, title, text); }, Qt::BlockingQueuedConnection,
      &answer);
  return answer;
}

bool QtDialogService::ShowMessageHere(model::MessageKind kind, const std::string& title,
                                      const std::string& text) {
  if (answer_at_once_) return false;  // OK, or No
  QString body = QString::fromStdString(text);
  // Line breaks in the model's text are CRs, as in FileDialogResult; they become LFs for the
  // plain-text box.
  body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QWidget* parent = kind == model::MessageKind::kOwnedOk ? owner_.data() : nullptr;
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromStdString(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(body);
  if (kind == model::MessageKind::kYesNo) {
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
  }
  if (parent != nullptr) box.setWindowModality(Qt::WindowModal);
  // The guard counts the box as open for the whole exec, so the window holds button actions
  // meanwhile.
  const OpenDialog open(*this);
  // Yes counts only for kYesNo; OK and a box closed any other way both give false.
  return box.exec() == QMessageBox::Yes && kind == model::MessageKind::kYesNo;
}

std::optional<std::string> QtDialogService::RunFileDialog(const std::string& initial_folder) {
  if (answer_at_once_) return std::nullopt;
  const OpenDialog open(*this);
  const QStringList chosen = QFileDialog::getOpenFileNames(owner_.data(), QString(),
                                                           QString::fromStdString(initial_folder),
                                                           QString::fromUtf8(kFileFilter));
  if (chosen.isEmpty()) return std::nullopt;
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(chosen.size()));
  for (const QString& path : chosen) paths.push_back(path.toStdString());
  return FileDialogResult(paths);
}

std::optional<std::string> QtDialogService::RunFolderDialog() {
  if (answer_at_once_) return std::nullopt;
  const OpenDialog open(*this);
  const QString folder = QFileDialog::getExistingDirectory(owner_.data());
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

void QtDialogService::AnswerAllAtOnce() {
  answer_at_once_ = true;
  // With nothing open there is nothing to close; the flag alone answers the later calls.
  if (!DialogOpen()) return;
  // The boxes and dialogs are the program's only windows besides the main window. Each one's
  // own loop ends, and its caller goes on, once this returns to the event loop.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible()) {
      // reject() ends the dialog's exec with its cancel result. Each OpenDialog guard then drops
      // the count, and the last one emits Settled.
      dialog->reject();
    }
  }
}

void QtDialogService::SignalIfSettled() {
  if (!DialogOpen()) emit Settled();
}

}  // namespace tarnbeck::qt
