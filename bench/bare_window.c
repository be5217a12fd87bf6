/* The smallest desktop web-view program: one GTK window of Korvane's main window size holding a
 * WebKitGTK view of a one-line page. The start-up benchmark measures it beside Korvane: it
 * prints "loaded" on standard output when the page has finished loading and runs until it is
 * sent SIGTERM. */
#include <glib-unix.h>
#include <signal.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED) return;
  fputs("loaded\n", stdout);
  fflush(stdout);
}

static gboolean on_terminate(gpointer data) {
  (void)data;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  GtkWidget *view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_unix_signal_add(SIGTERM, on_terminate, NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<!doctype html><p>Uma linha.</p>", "about:blank");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
