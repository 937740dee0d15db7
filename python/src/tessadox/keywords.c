/* draw()'s keywords into the library's options. Every name, range and
 * value name comes from the library's table at run time, so an option that
 * a newer library adds is a keyword here without a change. */
#include <string.h>
#include <time.h>

#include "binding.h"

/* An option whose values have names has few of them. */
enum { most_value_names = 64 };

/* The library numbers its options 1 to tessadox_option_count(), without a
 * gap. */
int next_option(int option) {
    return option < tessadox_option_count() ? option + 1 : 0;
}

int option_has_value_names(int option) {
    long long lowest = 0;
    return tessadox_option_range(option, NULL, &lowest, NULL) == TESSADOX_OK &&
           tessadox_option_value_name(option, lowest) != NULL;
}

PyObject* option_value_object(int option, long long value) {
    const char* name = tessadox_option_value_name(option, value);
    return name != NULL ? PyUnicode_FromString(name) : PyLong_FromLongLong(value);
}

/* What the option takes, for a refusal: "1 to 1000", or "'gray', 'mixed'
 * or 'areas'". */
static PyObject* accepted_values(int option) {
    long long lowest = 0, highest = 0;
    tessadox_option_range(option, NULL, &lowest, &highest);
    if (!option_has_value_names(option))
        return PyUnicode_FromFormat("%lld to %lld", lowest, highest);
    PyObject* names = PyList_New(0);
    for (long long value = lowest;
         names != NULL && value <= highest && value < lowest + most_value_names; ++value) {
        PyObject* name = PyUnicode_FromFormat("'%s'", tessadox_option_value_name(option, value));
        if (name == NULL || PyList_Append(names, name) < 0)
            Py_CLEAR(names);
        Py_XDECREF(name);
    }
    if (names == NULL)
        return NULL;
    PyObject* last = PyList_GET_SIZE(names) > 1 ? PySequence_GetItem(names, -1) : NULL;
    if (last != NULL)
        PySequence_DelItem(names, -1);
    PyObject* comma = PyUnicode_FromString(", ");
    PyObject* text = comma != NULL ? PyUnicode_Join(comma, names) : NULL;
    PyObject* result = text != NULL && last != NULL ? PyUnicode_FromFormat("%U or %U", text, last)
                                                    : Py_XNewRef(text);
    Py_XDECREF(comma);
    Py_XDECREF(text);
    Py_XDECREF(last);
    Py_DECREF(names);
    return result;
}

int binding_default(int option, long long* value) {
    // A binding reads checksums whole, whatever their length, and scatters
    // its points by the current second as the command does.
    if (option == TESSADOX_CHECKSUM_LENGTH) {
        *value = 0;
        return default_fixed;
    }
    if (option == TESSADOX_SEED) {
        *value = (long long)time(NULL);
        return default_current_second;
    }
    return tessadox_option_range(option, value, NULL, NULL) == TESSADOX_OK ? default_of_library
                                                                           : -1;
}

/* The option's UTF-8 text, refused when it holds a NUL, which would end
 * it early in the library's eyes: "gray\0x" is no "gray". */
static const char* text_without_nul(PyObject* text) {
    Py_ssize_t size = 0;
    const char* characters = PyUnicode_AsUTF8AndSize(text, &size);
    if (characters != NULL && strlen(characters) != (size_t)size)
        return "";
    return characters;
}

static int refuse_value(module_state* state, int option, PyObject* name, PyObject* value,
                        int code) {
    PyObject* accepted = accepted_values(option);
    if (accepted == NULL)
        return -1;
    PyObject* message =
        PyUnicode_FromFormat("%U=%R: %s (%U)", name, value, tessadox_error_text(code), accepted);
    Py_DECREF(accepted);
    if (message != NULL) {
        raise_library_error(state, code, message);
        Py_DECREF(message);
    }
    return -1;
}

/* The number that `value` stands for: an int (or anything with
 * __index__), or one of the option's value names. */
static int read_value(int option, PyObject* name, PyObject* value, long long* number) {
    if (PyUnicode_Check(value) && option_has_value_names(option)) {
        const char* text = text_without_nul(value);
        if (text == NULL)
            return -1;
        return *text == '\0' ? TESSADOX_E_RANGE
                             : tessadox_option_value_by_name(option, text, number);
    }
    if (!PyIndex_Check(value)) {
        PyErr_Format(PyExc_TypeError, "draw() argument '%U' must be %s, not %.200s", name,
                     option_has_value_names(option) ? "str or int" : "int",
                     Py_TYPE(value)->tp_name);
        return -1;
    }
    PyObject* index = PyNumber_Index(value);
    if (index == NULL)
        return -1;
    int overflow = 0;
    *number = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    if (*number == -1 && PyErr_Occurred())
        return -1;
    return overflow != 0 ? TESSADOX_E_RANGE : TESSADOX_OK;
}

static int warn_replaced(const tessadox_options* options, int option, PyObject* name,
                         PyObject* value) {
    long long stored = 0;
    tessadox_options_get(options, option, &stored);
    PyObject* accepted = accepted_values(option);
    if (accepted == NULL)
        return -1;
    int failed = PyErr_WarnFormat(PyExc_UserWarning, 1,
                                  "tessadox.draw() %U=%R is drawn as %lld, as the tessadox "
                                  "command draws it; the values drawn as given are %U",
                                  name, value, stored, accepted);
    Py_DECREF(accepted);
    return failed;
}

static int set_option(module_state* state, tessadox_options* options, PyObject* name,
                      PyObject* value) {
    const char* text = text_without_nul(name);
    if (text == NULL)
        return -1;
    int option = *text == '\0' ? TESSADOX_E_UNKNOWN_OPTION : tessadox_option_by_name(text);
    if (option < 0) {
        PyErr_Format(PyExc_TypeError, "draw() got an unexpected keyword argument %R", name);
        return -1;
    }
    long long number = 0;
    int code = read_value(option, name, value, &number);
    if (code == TESSADOX_OK)
        code = tessadox_options_set(options, option, number);
    if (PyErr_Occurred())
        return -1;
    if (code < 0)
        return refuse_value(state, option, name, value, code);
    // TESSADOX_CLAMPED is no refusal: the value is replaced as the command
    // replaces it, and the picture's options tell what was drawn; but a
    // value given and not drawn is said.
    return code == TESSADOX_CLAMPED ? warn_replaced(options, option, name, value) : 0;
}

static int read_progress(PyObject* value, PyObject** progress) {
    if (value != Py_None && !PyCallable_Check(value)) {
        PyErr_Format(PyExc_TypeError,
                     "draw() argument 'progress' must be callable or None, not %.200s",
                     Py_TYPE(value)->tp_name);
        return -1;
    }
    *progress = value == Py_None ? NULL : value;
    return 0;
}

tessadox_options* options_from_keywords(module_state* state, PyObject* keywords,
                                        PyObject** progress) {
    *progress = NULL;
    tessadox_options* options = tessadox_options_new();
    if (options == NULL)
        return (tessadox_options*)PyErr_NoMemory();
    for (int option = next_option(0); option != 0; option = next_option(option)) {
        long long value = 0;
        if (binding_default(option, &value) > default_of_library)
            tessadox_options_set(options, option, value);
    }

    Py_ssize_t position = 0;
    PyObject *name = NULL, *value = NULL;
    while (keywords != NULL && PyDict_Next(keywords, &position, &name, &value)) {
        int failed = PyUnicode_CompareWithASCIIString(name, "progress") == 0
                         ? read_progress(value, progress)
                         : set_option(state, options, name, value);
        if (failed) {
            tessadox_options_free(options);
            return NULL;
        }
    }
    return options;
}
