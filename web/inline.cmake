# Writes the page with its script in it: the template's line
# "<!-- app.js -->" becomes the script's text.
file(READ ${TEMPLATE} page)
file(READ ${SCRIPT} script)
string(REPLACE "<!-- app.js -->" "${script}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
