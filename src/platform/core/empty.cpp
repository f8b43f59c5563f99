// Keeps the app object library non-empty before any controller exists.
