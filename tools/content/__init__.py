"""Content generators of the game: mesh writer, PNG writer, procedural textures and tracks."""
