# Topics and the widget rule of the fixture's lower library, for the test that proves the
# topic and widget checks catch what they must and pass what they may.
set(OSTREL_TOPIC_LIBRARY low)
set(OSTREL_TOPICS
    base:a,base
    top:top,base/*_form)
set(OSTREL_WIDGET_FILES "_form$" "/controls/")
