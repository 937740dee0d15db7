/* tessadox.Picture: a drawn picture, its pixels through the buffer
 * protocol, so that numpy, Pillow and memoryview read them where they lie,
 * and its PNG bytes. */
#include "binding.h"

// Owns one library picture, freed in picture_dealloc; shape and strides are set once in
// new_picture and never change, so an exported buffer may point into this object for as long as it
// lives.
typedef struct {
    PyObject_HEAD tessadox_picture* picture;
    /* The pixels as rows, columns and channels: what a buffer's shape and
     * strides point to while it is exported. */
    Py_ssize_t shape[3];
    // For a picture of side n the strides are n*3, 3 and 1: with n = 4, row 1, column 2, channel 0
    // lies at byte 12 + 6 + 0 = 18.
    Py_ssize_t strides[3];
} picture_object;

// Takes the picture over in every case: when the object cannot be made, the picture is freed here
// before NULL is returned, so the caller must not free it again.
PyObject* new_picture(module_state* state, tessadox_picture* picture) {
    picture_object* self = PyObject_New(picture_object, state->picture_type);
    if (self == NULL) {
        tessadox_picture_free(picture);
        return NULL;
    }
    // The picture is square, so one size serves both as rows and as columns.
    Py_ssize_t size = tessadox_picture_size(picture);
    self->picture = picture;
    self->shape[0] = self->shape[1] = size;
    self->shape[2] = 3;
    // For size 100 a row holds 300 bytes, and the whole buffer is 100 * 300 = 30000 bytes, the len
    // that picture_getbuffer reports.
    self->strides[0] = size * 3;
    self->strides[1] = 3;
    self->strides[2] = 1;
    return (PyObject*)self;
}

// The type is read before the object is freed and released after it, because each instance of a
// heap type holds a reference to its type.
static void picture_dealloc(picture_object* self) {
    PyTypeObject* type = Py_TYPE(self);
    tessadox_picture_free(self->picture);
    PyObject_Free(self);
    Py_DECREF(type);
}

static int picture_getbuffer(picture_object* self, Py_buffer* view, int flags) {
    if (flags & PyBUF_WRITABLE) {
        // The buffer protocol wants obj left NULL when the request fails.
        view->obj = NULL;
        PyErr_SetString(PyExc_BufferError, "a picture's pixels are read-only");
        return -1;
    }
    // Rows, then columns, then channels, without gaps: any layout that a
    // consumer asks for (simple, C-contiguous, strided) is this one.
    int shaped = (flags & PyBUF_ND) == PyBUF_ND;
    // The view keeps the picture alive, and with it the pixels that buf points to, until the
    // consumer releases the view.
    view->obj = Py_NewRef(self);
    view->buf = (void*)tessadox_picture_pixels(self->picture);
    // Without PyBUF_ND the consumer gets a single run of len bytes, with ndim 1 and no shape.
    view->len = self->shape[0] * self->strides[0];
    view->readonly = 1;
    view->itemsize = 1;
    view->format = (flags & PyBUF_FORMAT) ? "B" : NULL;
    view->ndim = shaped ? 3 : 1;
    view->shape = shaped ? self->shape : NULL;
    // With a shape but no strides, the consumer takes the data as C-contiguous, which is the
    // layout these pixels already have.
    view->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? self->strides : NULL;
    view->suboffsets = NULL;
    view->internal = NULL;
    return 0;
}

static PyObject* picture_size(picture_object* self, void* unused) {
    (void)unused;
    // Width and height are equal, so shape[0] alone gives the size.
    return PyLong_FromSsize_t(self->shape[0]);
}

// Options that the library does not report for this picture are left out. The first failure clears
// the dict, and the NULL test in the loop condition then stops the loop, so NULL is returned with
// the error set.
static PyObject* picture_options(picture_object* self, void* unused) {
    (void)unused;
    PyObject* options = PyDict_New();
    for (int option = next_option(0); options != NULL && option != 0;
         option = next_option(option)) {
        long long value = 0;
        if (tessadox_picture_option(self->picture, option, &value) != TESSADOX_OK)
            continue;
        PyObject* shown = option_value_object(option, value);
        if (shown == NULL || PyDict_SetItemString(options, tessadox_option_name(option), shown) < 0)
            Py_CLEAR(options);
        Py_XDECREF(shown);
    }
    return options;
}

static PyObject* picture_png(picture_object* self, PyObject* unused) {
    (void)unused;
    unsigned char* png = NULL;
    size_t png_size = 0;
    int code;
    // The encoder runs with the GIL released, so other Python threads can run while it works.
    Py_BEGIN_ALLOW_THREADS code = tessadox_encode_png(self->picture, &png, &png_size);
    Py_END_ALLOW_THREADS if (code != TESSADOX_OK) return raise_library_error(
        PyType_GetModuleState(Py_TYPE(self)), code, NULL);
    PyObject* bytes = PyBytes_FromStringAndSize((const char*)png, (Py_ssize_t)png_size);
    // The library's buffer is freed whether or not the bytes object was made, because
    // PyBytes_FromStringAndSize copies it.
    tessadox_png_free(png);
    return bytes;
}

/* Writes the PNG bytes to `path` (a str or an os.PathLike), replacing
 * what was there. */
static PyObject* picture_save(picture_object* self, PyObject* path) {
    // Each step runs only if the one before it succeeded. The first failure leaves its exception
    // set and written NULL, and the cleanup below releases whatever was made.
    PyObject* png = picture_png(self, NULL);
    PyObject* pathlib = png != NULL ? PyImport_ImportModule("pathlib") : NULL;
    PyObject* file = pathlib != NULL ? PyObject_CallMethod(pathlib, "Path", "O", path) : NULL;
    PyObject* written = file != NULL ? PyObject_CallMethod(file, "write_bytes", "O", png) : NULL;
    Py_XDECREF(file);
    Py_XDECREF(pathlib);
    Py_XDECREF(png);
    if (written == NULL)
        return NULL;
    Py_DECREF(written);
    Py_RETURN_NONE;
}

/* The picture as Pillow shows its PNG: RGB, and where the background is
 * transparent, that colour named as the PNG's transparent one. */
static PyObject* picture_to_pil(picture_object* self, PyObject* unused) {
    (void)unused;
    long long transparent = 0, background = 0;
    tessadox_picture_option(self->picture, TESSADOX_TRANSPARENT, &transparent);
    tessadox_picture_option(self->picture, TESSADOX_BACKGROUND, &background);
    PyObject* image_module = PyImport_ImportModule("PIL.Image");
    if (image_module == NULL) {
        // Only an ImportError is turned into the hint, which is chained from it; any other error
        // passes unchanged.
        if (PyErr_ExceptionMatches(PyExc_ImportError))
            _PyErr_FormatFromCause(PyExc_ModuleNotFoundError,
                                   "to_pil() needs Pillow: pip install Pillow (Debian: "
                                   "apt install python3-pil); png() and the buffer need nothing");
        return NULL;
    }
    // A stride of 0 lets Pillow take the row length from the width, and an orientation of 1 reads
    // the rows from the top, as the buffer holds them.
    PyObject* image =
        PyObject_CallMethod(image_module, "frombuffer", "s(nn)Ossii", "RGB", self->shape[0],
                            self->shape[0], (PyObject*)self, "raw", "RGB", 0, 1);
    Py_DECREF(image_module);
    if (image == NULL || !transparent)
        return image;
    // The PNG's transparent colour is the low 16 bits of the background in
    // each channel; only a background of 0 to 255 can be drawn transparent.
    int level = (int)(background & 0xffff);
    PyObject* info = PyObject_GetAttrString(image, "info");
    PyObject* colour = info != NULL ? Py_BuildValue("(iii)", level, level, level) : NULL;
    // A missing info, a failed tuple or a failed store each drops the image and leaves its
    // exception set.
    int failed = colour == NULL || PyMapping_SetItemString(info, "transparency", colour) < 0;
    Py_XDECREF(colour);
    Py_XDECREF(info);
    if (failed)
        Py_CLEAR(image);
    return image;
}

static PyObject* picture_repr(picture_object* self) {
    // The size is printed twice, as width and height, since the picture is square.
    return PyUnicode_FromFormat("<tessadox.Picture %zd x %zd>", self->shape[0], self->shape[0]);
}

static PyMethodDef picture_methods[] = {
    {"png", (PyCFunction)picture_png, METH_NOARGS,
     "png($self, /)\n--\n\n"
     "The picture as PNG bytes: the very bytes that the tessadox command writes\n"
     "for the same checksum, options and seed."},
    {"save", (PyCFunction)picture_save, METH_O,
     "save($self, path, /)\n--\n\n"
     "Writes the picture's PNG bytes, those of png(), to the file at path."},
    {"to_pil", (PyCFunction)picture_to_pil, METH_NOARGS,
     "to_pil($self, /)\n--\n\n"
     "The picture as a PIL.Image.Image in RGB (needs Pillow). A transparent\n"
     "background is the image's info['transparency'], as when Pillow opens the PNG."},
    {NULL, NULL, 0, NULL},
};

// Both entries have no setter, so Python code can read these attributes but not assign them.
static PyGetSetDef picture_getset[] = {
    {"size", (getter)picture_size, NULL, "The picture's width and height in pixels.", NULL},
    {"options", (getter)picture_options, NULL,
     "The options the picture was drawn with, by name, as the library resolved\n"
     "them: checksum_length is the number of characters it read, a clamped\n"
     "resolution the one it drew, color_mode its name.",
     NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

// No releasebuffer slot is given: a view allocates nothing of its own, and its reference to the
// picture is dropped when the view is released.
static PyType_Slot picture_slots[] = {
    {Py_tp_doc, "A picture drawn by tessadox.draw().\n\n"
                "Its pixels are a read-only buffer of unsigned bytes, shaped (size, size, 3):\n"
                "rows from the top, columns from the left, and each pixel's channels in the\n"
                "order the PNG holds them (red, green, blue; blue, green, red with flip_bgr).\n"
                "memoryview(picture), numpy.asarray(picture) and bytes(picture) read them\n"
                "without a copy but the last."},
    {Py_tp_dealloc, picture_dealloc},
    {Py_tp_repr, picture_repr},
    {Py_tp_methods, picture_methods},
    {Py_tp_getset, picture_getset},
    {Py_bf_getbuffer, picture_getbuffer},
    {0, NULL},
};

// DISALLOW_INSTANTIATION stops Python code from calling tessadox.Picture directly, so each picture
// is made from C with its pixels already in place.
PyType_Spec picture_spec = {
    .name = "tessadox.Picture",
    .basicsize = sizeof(picture_object),
    .flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    .slots = picture_slots,
};
