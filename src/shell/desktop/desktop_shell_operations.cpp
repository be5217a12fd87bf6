// The shell operations a page may ask of the desktop host: the version, the open dialog, the
// clipboard image and the notification permission.
#include "shell/app_handle.h"
#include "shell/desktop/desktop_host.h"

namespace korvane {

namespace {

using Reply = std::function<void(std::string)>;

// Allocated by `open_dialog` and handed to GTK as the signal's plain pointer; `on_dialog_response`
// takes ownership back and frees it, so nothing else may delete it.
struct DialogRequest {
  Reply reply;
  bool multiple;
};

// A missing key and a value of another type both give an empty string, so callers need no type
// check of their own.
std::string text_field(const nlohmann::json& args, const char* key) {
  auto found = args.find(key);
  return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Malformed input is skipped, not reported: an item without an `extensions` array adds no filter.
// `{"name": "Images", "extensions": ["png", "jpg"]}` becomes one filter with the patterns `*.png`
// and `*.jpg`.
void add_filters(GtkFileChooser* chooser, const nlohmann::json& filters) {
  if (!filters.is_array()) return;
  for (const auto& item : filters) {
    if (!item.is_object() || !item.contains("extensions") || !item["extensions"].is_array()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_field(item, "name").c_str());
    for (const auto& extension : item["extensions"])
      if (extension.is_string()) gtk_file_filter_add_pattern(filter, ("*." + extension.get<std::string>()).c_str());
    // A new filter has a floating reference that the chooser takes over, so there is no unref
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DialogRequest> request(static_cast<DialogRequest*>(data));
  nlohmann::json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The caller owns both the list and its strings: the loop frees each string once the JSON
    // array has copied it, and `g_slist_free` then frees only the links.
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    nlohmann::json paths = nlohmann::json::array();
    for (GSList* item = files; item != nullptr; item = item->next) {
      paths.push_back(static_cast<const char*>(item->data));
      g_free(item->data);
    }
    g_slist_free(files);
    // With multiple selection even a single file is answered as an array; otherwise the page gets
    // the bare path.
    if (request->multiple) answer = paths;
    else if (!paths.empty()) answer = paths[0];
  }
  request->reply(message_ok(json_text(answer)));
  // Drops the reference `open_dialog` got from creating the dialog, which no window owns; the
  // dialog must not be used after this.
  g_object_unref(dialog);
}

// The dialog answers a path, a list of paths (multiple selection) or null when cancelled.
void open_dialog(GtkWindow* parent, const std::string& args_json, Reply reply) {
  // Parsing without exceptions turns bad JSON into a discarded value, which is not an object, so
  // the dialog then opens with its defaults.
  auto args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object()) args = nlohmann::json::object();
  const bool directory = args.value("directory", false);
  const bool multiple = args.value("multiple", false);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      text_field(args, "title").c_str(), parent,
      directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Abrir", "_Cancelar");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  const std::string default_path = text_field(args, "defaultPath");
  // An existing folder is opened itself; for any other path the chooser goes to the folder holding
  // it and selects the file.
  if (!default_path.empty()) {
    if (g_file_test(default_path.c_str(), G_FILE_TEST_IS_DIR))
      gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
    else
      gtk_file_chooser_set_filename(chooser, default_path.c_str());
  }
  if (args.contains("filters")) add_filters(chooser, args["filters"]);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* request = new DialogRequest{std::move(reply), multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// The clipboard image as {width, height, rgba} (Base64 of tightly packed RGBA rows), or null.
nlohmann::json image_record(GdkPixbuf* pixbuf) {
  if (pixbuf == nullptr || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) return nullptr;
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  // Rows may be padded, so they are stepped by the stride and not by width times channels: an RGB
  // image 3 pixels wide uses 9 bytes a row, but with a stride of 12 its third row starts at byte
  // 24.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return nullptr;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::string rgba;
  // Widening the first factor makes the whole product `std::size_t`, so a large image does not
  // overflow `int`.
  rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const guchar* row = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const guchar* pixel = row + static_cast<std::size_t>(x) * channels;
      rgba.append(reinterpret_cast<const char*>(pixel), 3);
      // An image without an alpha channel becomes fully opaque, which keeps every output pixel at
      // 4 bytes.
      rgba.push_back(channels == 4 ? static_cast<char>(pixel[3]) : static_cast<char>(0xff));
    }
  }
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(rgba.data()), rgba.size());
  nlohmann::ordered_json record{{"width", width}, {"height", height}, {"rgba", encoded}};
  g_free(encoded);
  return nlohmann::json::parse(json_text(record));
}

// Returns before the image is there. The reply moves to the heap because GTK's C callback can
// carry only a pointer; the callback frees it after answering, with null when the clipboard holds
// no image.
void read_clipboard_image(Reply reply) {
  auto* pending = new Reply(std::move(reply));
  gtk_clipboard_request_image(
      gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
      [](GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
        std::unique_ptr<Reply> reply(static_cast<Reply*>(data));
        (*reply)(message_ok(json_text(image_record(pixbuf))));
      },
      pending);
}

}  // namespace

void DesktopHost::save_file_dialog(const SaveFileRequest& request, std::function<void(SaveFileChoice)> done) {
  // The first window built is the fallback parent and an active one replaces it; with no windows
  // the dialog has no parent.
  GtkWindow* parent = nullptr;
  for (const auto& window : windows_) {
    if (parent == nullptr || gtk_window_is_active(GTK_WINDOW(window->window))) parent = GTK_WINDOW(window->window);
  }
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Salvar", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Salvar", "_Cancelar");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
  gtk_file_chooser_set_current_name(chooser, request.proposed_name.c_str());
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, request.filter_name.c_str());
  for (const auto& extension : request.extensions) {
    // Filter patterns distinguish case, so `pdf` is added as both `*.pdf` and `*.PDF`.
    gchar* upper = g_ascii_strup(extension.c_str(), -1);
    gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    gtk_file_filter_add_pattern(filter, (std::string("*.") + upper).c_str());
    g_free(upper);
  }
  gtk_file_chooser_add_filter(chooser, filter);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Stored before the dialog is shown, so that a response always finds its callback; the signal
  // itself carries only the host.
  save_dialogs_[GTK_NATIVE_DIALOG(dialog)] = std::move(done);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer host) {
                     static_cast<DesktopHost*>(host)->on_save_dialog_response(d, response);
                   }),
                   this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void DesktopHost::on_save_dialog_response(GtkNativeDialog* dialog, gint response) {
  auto found = save_dialogs_.find(dialog);
  // A dialog no longer in the map has been answered already, and its reference is gone with that
  // answer.
  if (found == save_dialogs_.end()) return;
  // The callback leaves the map before it runs, so it can open another save dialog without
  // disturbing this entry.
  auto done = std::move(found->second);
  save_dialogs_.erase(found);
  SaveFileChoice choice = SaveFileChoice::cancelled();
  if (response == GTK_RESPONSE_ACCEPT) {
    // Stands when the accepted location has no local path, for which `g_file_get_path` gives null.
    choice = SaveFileChoice::not_a_path();
    if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
      if (gchar* path = g_file_get_path(file)) {
        choice = SaveFileChoice::chosen(path);
        g_free(path);
      }
      g_object_unref(file);
    }
  }
  g_object_unref(dialog);
  done(std::move(choice));
}

// Each branch either answers at once or moves `reply` into an asynchronous operation that answers
// later, so a caller must not expect the answer on return.
void DesktopHost::shell_operation(Window& window, const std::string& operation, const std::string& args_json,
                                  std::function<void(std::string)> reply) {
  if (operation == shell_op::app_version) return reply(message_ok(json_text(nlohmann::json(options_.version))));
  // `message_ok` is given JSON text, hence the quotes inside the string.
  if (operation == shell_op::notification_permission) return reply(message_ok("\"granted\""));
  // Nothing is registered here: `build_window` has already opened the event queue of a window that
  // may listen.
  if (operation == shell_op::event_listen) return reply(message_ok("null"));
  if (operation == shell_op::open_dialog) return open_dialog(GTK_WINDOW(window.window), args_json, std::move(reply));
  if (operation == shell_op::clipboard_read_image) return read_clipboard_image(std::move(reply));
  reply(message_error(WindowCapabilities::refusal(operation)));
}

}  // namespace korvane
