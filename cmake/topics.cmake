# The topic table of the common base: name:members, lowest topic first. A file of common/ may
# include headers only of its own topic and of topics listed before it, and every file of
# common/ outside tests/ has a topic; the layer_order test enforces both. A member is a folder
# of common/ (every file below it) or a file without its extension (its .h and .cpp); "*"
# stands for any part of a name. The longest member that matches a file names its topic.
#
# The base comes first, each topic building on those before it: the configuration data
# (TGeneralData) before the log that reads it, the start-up (the rest of config/, which loads
# the configuration and logs and translates as it goes) after the stimulator list it builds.
# The forms of the base (log window, level dialog, file selection) come after the dialogs
# they use, with the file chooser that opens the selection and the folder copy that asks
# through it. The other folders follow the base, where their includes put them: math,
# geometry, xml and controls include nothing of common/; plot logs; images and sound use the
# controls; typcurve draws with plot and math; dsp and help open their own forms from their
# logic, so each folder keeps its forms with it. The start-up window of every program comes last.
set(OSTREL_TOPIC_LIBRARY common)
set(OSTREL_TOPICS
    convert:convert
    files:files
    version:version
    ini:ini
    configuration:config/general_data,config/hardware_kinds
    log:log
    translate:translate
    stimdevs:stimdevs
    startup:config
    dialogs:dialogs
    forms:log/*_form,files/*_form,files/file_chooser,files/dir_copy
    math:math
    geometry:geometry
    xml:xml
    controls:controls
    plot:plot
    images:images
    sound:sound
    typcurve:typcurve
    dsp:dsp
    help:help
    startwindow:startup)

# No Widgets in logic. The widget files are the forms (*_form), the controls (files in a
# controls/ folder) and the two controls that live with their topic: the plot TGraph2D (with
# its paint context) and the picture TImage. Every other header of a library is a logic header:
# it includes no QtWidgets header and no header of a widget file. Sources may (a routine that
# shows a form includes it in its .cpp), and so may tests; the sources of a session/ folder
# may not either: a session runs without a window. "*_frame" is no widget name here:
# sync_frame and zq_frame of devices/ are byte frames of wire protocols.
# Entries are regular expressions on the path from the source root without the extension.
set(OSTREL_WIDGET_FILES
    "_form$"
    "/controls/"
    "^common/plot/graph2d(_paint_context)?$"
    "^common/images/image_view$")

