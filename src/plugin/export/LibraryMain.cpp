// The shared library's own translation unit: the entry points themselves
// come from the plugin subsystem, linked in whole.
