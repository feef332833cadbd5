#pragma once
// The engine instance of one drawing thread: its documents, its pacing wait, its end.

#include "cad/automation/document.h"

namespace cad {

namespace detail { struct AppState; }

class DocumentList {
public:
    int Count() const;
    Document Item(int index) const;
    // A snapshot, so closing documents while walking it is safe.
    std::vector<Document> Documents() const;
    // Reads a DXF file; a file that cannot be read is an error naming the path (and the line).
    Document Open(const QString& path);
    // A new drawing with the standard tables only (layer "0", "Standard" styles).
    Document Add();
private:
    friend class Application;
    explicit DocumentList(std::shared_ptr<detail::AppState> app) : app_(std::move(app)) {}
    std::shared_ptr<detail::AppState> app_;
};

class Application {
public:
    // The instance running on the calling thread; an error when this thread has none.
    static Application GetActiveObject();
    // A new instance; it becomes the running one of the calling thread.
    static Application Create();
    // GetActiveObject, or Create when this thread has none.
    static Application Connect();

    bool Visible() const;
    void setVisible(bool visible);   // kept for the roads' call order: Document::Show opens the window
    DocumentList Documents() const;
    // The fixed waits of the roads: the embedded engine answers at once.
    void Wait(double seconds) const;
    // Closes every document without saving; this thread then has no running instance.
    void Quit();

    bool operator==(const Application& other) const { return app_ == other.app_; }

private:
    explicit Application(std::shared_ptr<detail::AppState> app) : app_(std::move(app)) {}
    std::shared_ptr<detail::AppState> app_;
};

} // namespace cad
