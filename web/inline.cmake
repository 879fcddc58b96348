# Writes the page with its scripts in it: the template's lines
# "<!-- app.js -->", "<!-- worker.js -->" and "<!-- wexelcut.js -->" become
# those files' text. A page opened from disk may neither load a module nor
# start a worker from a file of its own; from text in the page it may.
file(READ ${TEMPLATE} page)
foreach(part app worker module)
  file(READ ${${part}} text)
  # Text inside a script element must not end it early.
  string(FIND "${text}" "</script" early)
  if(NOT early EQUAL -1)
    message(FATAL_ERROR "${${part}} holds </script, which would end its element")
  endif()
  set(${part}_text "${text}")
endforeach()
string(REPLACE "<!-- app.js -->" "${app_text}" page "${page}")
string(REPLACE "<!-- worker.js -->" "${worker_text}" page "${page}")
string(REPLACE "<!-- wexelcut.js -->" "${module_text}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
