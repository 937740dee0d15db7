/* tessadox._tessadox: draw(), the options' table, TessadoxError. The draw
 * runs with the GIL released; the library's progress function takes it
 * back now and then to run the caller's progress callable and, on the main
 * thread, Python's signal handlers, so that Ctrl-C stops a long draw. */
#include "binding.h"

// The state is the m_size block Python allocates with each module object, so each interpreter's
// module has its own exception and types.
module_state* module_state_of(PyObject* module) {
    return PyModule_GetState(module);
}

// The exception instance is built here rather than raised by type so that it can carry the code
// and the library's sentence as attributes; the message, when given, is only its argument.
PyObject* raise_library_error(module_state* state, int code, PyObject* message) {
    PyObject* text = PyUnicode_FromString(tessadox_error_text(code));
    PyObject* error =
        text != NULL ? PyObject_CallOneArg(state->error, message ? message : text) : NULL;
    PyObject* number = PyLong_FromLong(code);
    // The error is raised only when every step succeeded; otherwise the exception of the failing
    // step is left set. Either way NULL is returned.
    if (error != NULL && number != NULL && PyObject_SetAttrString(error, "code", number) == 0 &&
        PyObject_SetAttrString(error, "text", text) == 0)
        PyErr_SetObject(state->error, error);
    Py_XDECREF(number);
    Py_XDECREF(error);
    Py_XDECREF(text);
    return NULL;
}

/* What the library's progress function needs while the GIL is released. */
typedef struct {
    // Each progress call saves a new thread state here, so the draw restores the latest one, not
    // the one it saved first.
    PyThreadState* thread; /* the caller's, saved while the draw runs */
    PyObject* progress;    /* the caller's callable, or NULL */
    int on_main_thread;    /* where Python runs its signal handlers */
    // Python errors are moved here because none may stay pending while the GIL is released; draw
    // raises them after the library returns.
    PyObject *error_type, *error_value, *error_traceback; /* what stopped the draw */
} draw_context;

// The library's progress function: it retakes the GIL for each call and answers nonzero to stop
// the draw.
static int on_progress(long long steps_done, long long steps, void* data) {
    draw_context* context = data;
    // Once an error is held, each later call asks for a stop without taking the GIL again.
    if (context->error_type != NULL)
        return 1;
    PyEval_RestoreThread(context->thread);
    int stop = 0;
    // Signal handlers run only on the main thread; a pending KeyboardInterrupt stops the draw, and
    // the callable is not called that time.
    if (context->on_main_thread && PyErr_CheckSignals() < 0) {
        stop = 1;
    } else if (context->progress != NULL) {
        // "LL" passes both counts as long long. A true answer stops the draw, and so does a failed
        // call or a failed truth test, since PyObject_IsTrue's -1 is nonzero.
        PyObject* answer = PyObject_CallFunction(context->progress, "LL", steps_done, steps);
        stop = answer == NULL ? 1 : PyObject_IsTrue(answer) != 0;
        Py_XDECREF(answer);
    }
    if (PyErr_Occurred())
        PyErr_Fetch(&context->error_type, &context->error_value, &context->error_traceback);
    // The GIL is released again before the library resumes its work.
    context->thread = PyEval_SaveThread();
    return stop;
}

// The current thread's ident is compared with threading.main_thread().ident; on any Python failure
// this answers -1 and leaves *answer as it was.
static int is_main_thread(int* answer) {
    PyObject* threading = PyImport_ImportModule("threading");
    PyObject* main_thread = threading ? PyObject_CallMethod(threading, "main_thread", NULL) : NULL;
    PyObject* ident = main_thread ? PyObject_GetAttrString(main_thread, "ident") : NULL;
    if (ident != NULL)
        *answer = PyLong_AsUnsignedLong(ident) == PyThread_get_thread_ident();
    Py_XDECREF(ident);
    Py_XDECREF(main_thread);
    Py_XDECREF(threading);
    return ident != NULL && !PyErr_Occurred() ? 0 : -1;
}

/* The checksum's bytes: a str as UTF-8, or any bytes-like object. */
static int checksum_bytes(PyObject* checksum, Py_buffer* view) {
    // For a str, the view points into the string's own UTF-8 bytes and keeps a reference to the
    // string until PyBuffer_Release.
    if (PyUnicode_Check(checksum)) {
        Py_ssize_t size = 0;
        const char* text = PyUnicode_AsUTF8AndSize(checksum, &size);
        return text == NULL ? -1
                            : PyBuffer_FillInfo(view, checksum, (void*)text, size, 1, PyBUF_SIMPLE);
    }
    if (PyObject_CheckBuffer(checksum))
        return PyObject_GetBuffer(checksum, view, PyBUF_SIMPLE);
    PyErr_Format(PyExc_TypeError,
                 "draw() argument 'checksum' must be str or a bytes-like object, not %.200s",
                 Py_TYPE(checksum)->tp_name);
    return -1;
}

/* Refuses what holds no checksum at all, as the library's advice tells it:
 * nothing, a digest's raw bytes, a word, a tagged line. A short or
 * longer checksum than the length read, or one cut short by other
 * characters, still draws. */
static int refuse_no_checksum(const Py_buffer* view, int is_text, const tessadox_options* options) {
    // The binding sets checksum_length to 0 by default, and the advice is given whatever length
    // the keywords chose.
    long long length = 0;
    tessadox_options_get(options, TESSADOX_CHECKSUM_LENGTH, &length);
    const char* what = NULL;
    switch (tessadox_checksum_advice(view->buf, (size_t)view->len, 1, (int)length, NULL, NULL)) {
    case TESSADOX_CHECKSUM_EMPTY:
        what = "is empty";
        break;
    case TESSADOX_CHECKSUM_TAGGED:
        what = "is a tagged line, NAME (FILE) = CHECKSUM, not the checksum alone";
        break;
    case TESSADOX_CHECKSUM_ESCAPED:
        what = "starts with a backslash, as a checksum tool's line for an escaped file name";
        break;
    case TESSADOX_CHECKSUM_NOT_HEXADECIMAL:
        what = is_text ? "does not start with a hexadecimal checksum"
                       : "does not start with hexadecimal digits: raw digest bytes are no "
                         "checksum text";
        break;
    // Any other advice, such as a checksum shorter or longer than the length read, draws.
    default:
        return 0;
    }
    PyErr_Format(PyExc_ValueError,
                 "draw() argument 'checksum' %s; pass the checksum as hexadecimal digits, a str "
                 "such as hashlib.sha256(data).hexdigest() (not .digest()) or its ASCII bytes",
                 what);
    return -1;
}

// The order matters: keywords first, then the thread test and the checksum's buffer, then the
// refusal, and only then the GIL is released; each early exit frees exactly what was taken so far.
static PyObject* draw(PyObject* module, PyObject* arguments, PyObject* keywords) {
    module_state* state = module_state_of(module);
    PyObject* checksum = NULL;
    if (!PyArg_ParseTuple(arguments, "O:draw", &checksum))
        return NULL;
    // Zeroed, the context holds no error and no callable and marks the thread as not the main one.
    draw_context context = {0};
    tessadox_options* options = options_from_keywords(state, keywords, &context.progress);
    if (options == NULL)
        return NULL;
    Py_buffer view;
    if (is_main_thread(&context.on_main_thread) < 0 || checksum_bytes(checksum, &view) < 0) {
        tessadox_options_free(options);
        return NULL;
    }
    if (refuse_no_checksum(&view, PyUnicode_Check(checksum), options) < 0) {
        PyBuffer_Release(&view);
        tessadox_options_free(options);
        return NULL;
    }
    // The callable is borrowed from the keyword dict; the draw holds its own reference until the
    // GIL is back.
    Py_XINCREF(context.progress);
    // With no callable and not the main thread, a progress function would do nothing, so the
    // library gets none and never hands the GIL back.
    int watched = context.progress != NULL || context.on_main_thread;

    tessadox_picture* picture = NULL;
    // No Python API may be used from here until the GIL is restored; other threads can run and
    // draw meanwhile.
    context.thread = PyEval_SaveThread();
    int code = tessadox_draw(view.buf, (size_t)view.len, options, watched ? on_progress : NULL,
                             &context, &picture);
    PyEval_RestoreThread(context.thread);

    Py_XDECREF(context.progress);
    PyBuffer_Release(&view);
    tessadox_options_free(options);
    // A Python error from the progress function wins over the library's code, usually
    // TESSADOX_E_STOPPED, and any picture is freed.
    if (context.error_type != NULL) {
        tessadox_picture_free(picture);
        PyErr_Restore(context.error_type, context.error_value, context.error_traceback);
        return NULL;
    }
    if (code != TESSADOX_OK)
        return raise_library_error(state, code, NULL);
    // new_picture takes ownership of the picture, freeing it on failure too.
    return new_picture(state, picture);
}

static PyObject* option_table(PyObject* module, PyObject* unused) {
    (void)unused;
    module_state* state = module_state_of(module);
    PyObject* table = PyDict_New();
    for (int option = next_option(0); table != NULL && option != 0; option = next_option(option)) {
        long long fallback = 0, lowest = 0, highest = 0;
        tessadox_option_range(option, NULL, &lowest, &highest);
        // The default is draw()'s; None where it is the current second.
        const int kind = binding_default(option, &fallback);
        PyObject* names = PyList_New(0);
        // Names are listed only for options that have them, from lowest up, and at most 64 of
        // them; otherwise values stays an empty tuple.
        for (long long value = lowest; names != NULL && option_has_value_names(option) &&
                                       value <= highest && value - lowest < 64;
             ++value) {
            PyObject* name = PyUnicode_FromString(tessadox_option_value_name(option, value));
            if (name == NULL || PyList_Append(names, name) < 0)
                Py_CLEAR(names);
            Py_XDECREF(name);
        }
        PyObject* entry = PyStructSequence_New(state->option_type);
        PyObject* values = names != NULL ? PyList_AsTuple(names) : NULL;
        // The fields follow option_fields' order; the default is shown as a value name where the
        // option has names.
        PyObject* fields[] = {kind == default_current_second
                                  ? Py_NewRef(Py_None)
                                  : option_value_object(option, fallback),
                              PyLong_FromLongLong(lowest), PyLong_FromLongLong(highest), values};
        // PyStructSequence_SetItem takes over each reference; fields not placed are released, and
        // any missing field or failed insert drops the whole table, so options() returns NULL with
        // the error set.
        int complete = entry != NULL;
        for (int field = 0; field < 4; ++field) {
            complete = complete && fields[field] != NULL;
            if (entry != NULL && fields[field] != NULL)
                PyStructSequence_SetItem(entry, field, fields[field]);
            else
                Py_XDECREF(fields[field]);
        }
        if (!complete || PyDict_SetItemString(table, tessadox_option_name(option), entry) < 0)
            Py_CLEAR(table);
        Py_XDECREF(entry);
        Py_XDECREF(names);
    }
    return table;
}

static PyObject* library_version(PyObject* module, PyObject* unused) {
    (void)module;
    (void)unused;
    return PyUnicode_FromString(tessadox_version());
}

static PyMethodDef module_functions[] = {
    {"draw", (PyCFunction)(void (*)(void))draw, METH_VARARGS | METH_KEYWORDS,
     "draw(checksum, /, *, progress=None, **options)\n--\n\n"
     "Draws the picture of a checksum and answers a tessadox.Picture.\n\n"
     "checksum is a str (read as UTF-8) or any bytes-like object, read as the\n"
     "tessadox command reads its standard input. Every option of the library's\n"
     "table is a keyword with its name (tessadox.options() lists them with their\n"
     "defaults and ranges): an int, or for color_mode 'gray', 'mixed' or 'areas'.\n"
     "Two defaults differ from the library's: checksum_length is 0, the\n"
     "checksum's own length, and seed is the current second, as for the command.\n"
     "A value that the library replaces, as the command does (resolution above\n"
     "1000, checksum_length outside 8 to 128 but 0), draws with a UserWarning.\n"
     "A checksum with no hexadecimal digit first (empty, raw digest bytes, a\n"
     "word, a tagged line) is refused with ValueError: pass .hexdigest().\n"
     "max_steps bounds the work. progress(steps_done, steps) is called now and\n"
     "then while the draw runs; a true answer stops it (TessadoxError), and so\n"
     "does an exception, which draw() raises, or Ctrl-C (KeyboardInterrupt).\n\n"
     "The draw releases the GIL, so threads draw side by side. A refused option\n"
     "or draw raises TessadoxError, a value of the wrong type TypeError."},
    {"options", option_table, METH_NOARGS,
     "options()\n--\n\n"
     "The options that draw() takes: a dict from each option's name to its\n"
     "OptionRange (default, lowest, highest, values), the default being draw()'s\n"
     "own: checksum_length 0, the checksum's own length, and seed None, the\n"
     "current second when draw() is called."},
    {"library_version", library_version, METH_NOARGS,
     "library_version()\n--\n\n"
     "The version of the libtessadox that is running, such as '3.0'."},
    {NULL, NULL, 0, NULL},
};

// The four fields must match the count in option_description and the four items option_table
// fills.
static PyStructSequence_Field option_fields[] = {
    {"default", "draw()'s default value; None for the current second"},
    {"lowest", "the lowest value the option takes"},
    {"highest", "the highest value the option takes"},
    {"values", "the names of the option's values, lowest first; () where they have none"},
    {NULL, NULL},
};

static PyStructSequence_Desc option_description = {
    "tessadox.OptionRange",
    "An option of the library's table: its default, lowest and highest value, and\n"
    "the names of its values where they have names (color_mode's 'gray', 'mixed',\n"
    "'areas'); the default is then a name too.",
    option_fields,
    4,
};

static int module_exec(PyObject* module) {
    module_state* state = module_state_of(module);
    // TessadoxError derives from ValueError, so code that catches ValueError also catches the
    // library's refusals.
    state->error = PyErr_NewExceptionWithDoc(
        "tessadox.TessadoxError",
        "A refusal of the library: an option's value outside its range, a draw\n"
        "stopped or over its max_steps, memory that ran out. code is the library's\n"
        "error code (negative), text its sentence.",
        PyExc_ValueError, NULL);
    // Each module object gets its own Picture and OptionRange types, kept in its state.
    state->picture_type = (PyTypeObject*)PyType_FromModuleAndSpec(module, &picture_spec, NULL);
    state->option_type = PyStructSequence_NewType(&option_description);
    if (state->error == NULL || state->picture_type == NULL || state->option_type == NULL)
        return -1;
    // AddObjectRef and AddType take new references, so the state keeps its own, released in
    // module_clear.
    if (PyModule_AddObjectRef(module, "TessadoxError", state->error) < 0 ||
        PyModule_AddType(module, state->picture_type) < 0 ||
        PyModule_AddObjectRef(module, "OptionRange", (PyObject*)state->option_type) < 0)
        return -1;
    return PyModule_AddStringConstant(module, "__version__", TESSADOX_VERSION_STRING);
}

// The state holds Python objects, so the garbage collector must be shown them to find cycles
// through the module.
static int module_traverse(PyObject* module, visitproc visit, void* arg) {
    module_state* state = module_state_of(module);
    Py_VISIT(state->error);
    Py_VISIT(state->picture_type);
    Py_VISIT(state->option_type);
    return 0;
}

static int module_clear(PyObject* module) {
    module_state* state = module_state_of(module);
    Py_CLEAR(state->error);
    Py_CLEAR(state->picture_type);
    Py_CLEAR(state->option_type);
    return 0;
}

// Freeing runs the same clear, so the state's references are dropped even when the collector never
// cleared the module.
static void module_free(void* module) {
    module_clear(module);
}

// The exec slot selects multi-phase initialisation: module_exec runs on each new module object.
static PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, module_exec},
    {0, NULL},
};

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    .m_name = "tessadox._tessadox",
    .m_doc = "The C extension under the tessadox package; import tessadox instead.",
    .m_size = sizeof(module_state),
    .m_methods = module_functions,
    .m_slots = module_slots,
    .m_traverse = module_traverse,
    .m_clear = module_clear,
    .m_free = module_free,
};

// Answers the definition rather than a module; Python creates the module with its state and then
// runs module_exec.
PyMODINIT_FUNC PyInit__tessadox(void) {
    return PyModuleDef_Init(&module_definition);
}
