# Writes the page with its scripts in it: the template's lines
# "<!-- page scripts -->", "<!-- worker.js -->", "<!-- fflate.js -->" and
# "<!-- wexelcut.js -->" become the page's scripts (app: their paths,
# separated by commas, in the order they run, joined into one), the
# worker's, fflate's and the module's text. A
# page opened from disk may neither load a module nor start a worker from a
# file of its own; from text in the page it may.
file(READ ${TEMPLATE} page)
string(REPLACE "," ";" app_parts "${app}")
set(app_text "")
foreach(script IN LISTS app_parts)
  file(READ ${script} text)
  string(APPEND app_text "${text}\n")
endforeach()
file(READ ${worker} worker_text)
file(READ ${fflate} fflate_text)
file(READ ${module} module_text)
foreach(part app worker fflate module)
  # Text inside a script element must not end it early.
  string(FIND "${${part}_text}" "</script" early)
  if(NOT early EQUAL -1)
    message(FATAL_ERROR "the ${part}'s text holds </script, which would end its element")
  endif()
endforeach()
string(REPLACE "<!-- page scripts -->" "${app_text}" page "${page}")
string(REPLACE "<!-- worker.js -->" "${worker_text}" page "${page}")
string(REPLACE "<!-- fflate.js -->" "${fflate_text}" page "${page}")
string(REPLACE "<!-- wexelcut.js -->" "${module_text}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
