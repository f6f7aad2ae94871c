#pragma once

// The one symbol the engine's library (webview/) exports, looked up by ArticleViewLoader.cpp.
// Plain C linkage so the name is the same whatever compiler built either side; the version is in
// the name so a stale library beside a newer program is refused instead of misread.

#include "ui/ArticleView.h"

#define QINGHE_ARTICLE_VIEW_FACTORY "qinghe_article_view_v2"

// Makes a view under parent and takes the two callbacks. On failure returns nullptr and puts
// a UTF-8 reason (NUL-terminated, cut to size) into error; never throws.
extern "C" typedef ui::TArticleView* (*TArticleViewFactory)(QWidget* parent,
                                                            ui::TResourceLoader* resources,
                                                            ui::TLinkHandler* links, char* error,
                                                            unsigned long errorSize);
