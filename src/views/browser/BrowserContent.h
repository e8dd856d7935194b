#pragma once

// What the browser's content area shows.
enum class BrowserContent { scanning, loading, empty, flatList, tree };
